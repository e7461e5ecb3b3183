/*
 * Builds damaged variants of a plug-in's saved state block for the state fuzzer. mutate applies
 * one randomly chosen mutateOnce and, one time in five, a second one on top, naming the result
 * "two mutations". Some mutations damage the given block (bit flips, truncation, spliced bytes,
 * lying length or size fields); others replace it with new XML text wrapped by framed and often
 * followed by appendTrailer's private-data trailer. All choices come from the caller's
 * juce::Random, so the same generator state reproduces the same mutant.
 */
#include "StateMutations.h"

#include <cstring>

namespace StateMutations
{
namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr const char* trailerMagic = "JUCEPrivateData";
// Length of trailerMagic without its terminator, which is never written.
constexpr size_t trailerMagicBytes = 15;

// Layout is magic, UTF-8 byte count, text, then one zero byte outside the count; "<a/>" gives 4 +
// 4 + 4 + 1 = 13 bytes.
juce::MemoryBlock framed(const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt(static_cast<int>(binaryXmlMagic));
    out.writeInt(static_cast<int>(text.getNumBytesAsUTF8()));
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// The private-data trailer JUCE's wrapper appends: zeros, the private data's
// size, the magic text.
void appendTrailer(juce::MemoryBlock& block, juce::uint64 claimedSize)
{
    // The trailer is 8 + 8 + 15 = 31 bytes, which is why the foreign-markup case adds 31 to the
    // block size.
    const juce::uint64 zero = 0;
    block.append(&zero, sizeof(zero));
    block.append(&claimedSize, sizeof(claimedSize));
    block.append(trailerMagic, trailerMagicBytes);
}

bool hasTrailer(const juce::MemoryBlock& block)
{
    // The 8 bytes before the magic hold the claimed size, so a shorter block cannot carry a
    // trailer.
    return block.getSize() >= trailerMagicBytes + 8 &&
           std::memcmp(static_cast<const char*>(block.getData()) + block.getSize() - trailerMagicBytes,
                       trailerMagic, trailerMagicBytes) == 0;
}

juce::String oddValue(juce::Random& random)
{
    static const char* const odd[] = {"nan", "-nan", "inf",      "-inf",  "1e308", "-1e308", "1e-320",
                                      "-0",  "",     " ",        "0x1p3", "1,5",   "0.5.5",  "--1",
                                      "1e",  "e1",   "\xc3\xa9", "&amp;", "0.5 ",  "+0.25",  "99999999999"};
    // Four equally likely shapes: up to 20000 nines, "0." with up to 20000 threes, a random double
    // in [-2, 2), or an entry of the fixed list.
    switch (random.nextInt(4))
    {
    case 0:
        return juce::String::repeatedString("9", 1 + random.nextInt(20000));
    case 1:
        return "0." + juce::String::repeatedString("3", 1 + random.nextInt(20000));
    case 2:
        return juce::String(random.nextDouble() * 4.0 - 2.0);
    default:
        return juce::String::fromUTF8(odd[random.nextInt(static_cast<int>(std::size(odd)))]);
    }
}

juce::String attributes(const juce::StringArray& names, juce::Random& random, int copies)
{
    juce::String text;
    // Each name is tried copies times and each try is kept three times in four, so an attribute
    // can be missing, single or repeated.
    for (const auto& name : names)
        for (int c = 0; c < copies; ++c)
            if (random.nextInt(4) != 0)
                text << " " << name << "=\"" << oddValue(random) << "\"";
    return text;
}

juce::MemoryBlock randomBytes(juce::Random& random, int size)
{
    juce::MemoryBlock block(static_cast<size_t>(size));
    random.fillBitsRandomly(block.getData(), block.getSize());
    return block;
}

void writeUint32(juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    // Writes in native byte order and does nothing when the four bytes do not fit, so a block
    // under 8 bytes passes through unchanged.
    if (offset + 4 <= block.getSize())
        block.copyFrom(&value, static_cast<int>(offset), 4);
}

juce::uint64 lyingSize(juce::Random& random, size_t blockSize)
{
    // The second choice is one more than the bytes in front of a 31-byte trailer; the others are
    // the size itself, one past it, fixed large values and a random 64-bit value.
    const juce::uint64 choices[] = {blockSize,
                                    blockSize - trailerMagicBytes - 16 + 1,
                                    blockSize + 1,
                                    0x7fffffffull,
                                    0x80000000ull,
                                    0xffffffffull,
                                    0x8000000000000000ull,
                                    0xffffffffffffffffull,
                                    static_cast<juce::uint64>(random.nextInt64())};
    return choices[random.nextInt(static_cast<int>(std::size(choices)))];
}

Mutant mutateOnce(const juce::MemoryBlock& valid, const juce::StringArray& names, juce::Random& random)
{
    // The copy of valid is what gets damaged; size is read before any change.
    Mutant m{valid, ""};
    auto& block = m.block;
    const auto size = block.getSize();

    switch (random.nextInt(10))
    {
    case 0:
    {
        m.kind = "bit flips";
        const int flips = 1 + random.nextInt(16);
        for (int i = 0; i < flips && size > 0; ++i)
        {
            // The mask keeps the index non-negative before reducing it to a bit within the block;
            // the size > 0 test avoids a modulo by zero.
            const auto bit = static_cast<size_t>(random.nextInt64() & 0x7fffffffffffll) % (size * 8);
            static_cast<juce::uint8*>(block.getData())[bit / 8] ^= static_cast<juce::uint8>(1u << (bit % 8));
        }
        break;
    }
    case 1:
        m.kind = "truncation";
        // max keeps nextInt's bound positive; the new size is always below the old one, and an
        // empty block stays empty.
        block.setSize(static_cast<size_t>(random.nextInt(static_cast<int>(std::max<size_t>(size, 1)))));
        break;
    case 2:
    {
        m.kind = "lying XML length";
        const juce::uint32 choices[] = {
            0u,
            1u,
            static_cast<juce::uint32>(size),
            static_cast<juce::uint32>(size + 1 + static_cast<size_t>(random.nextInt(64))),
            static_cast<juce::uint32>(random.nextInt(static_cast<int>(size) + 1)),
            0x7fffffffu,
            0x80000000u,
            0xffffffffu};
        // Offset 4 is the length field that follows the 4-byte magic, as framed lays it out.
        writeUint32(block, 4, choices[random.nextInt(static_cast<int>(std::size(choices)))]);
        break;
    }
    case 3:
    {
        m.kind = "lying trailer size";
        // A zero-size trailer is added first so there is a size field to overwrite.
        if (!hasTrailer(block))
            appendTrailer(block, 0);
        const auto claimed = lyingSize(random, block.getSize());
        // Overwrites the 8-byte size field just in front of the magic.
        block.copyFrom(&claimed, static_cast<int>(block.getSize() - trailerMagicBytes - 8), 8);
        break;
    }
    case 4:
        m.kind = "odd attribute values";
        block = framed("<PLUGINSETTINGS" + attributes(names, random, 1) + "/>");
        appendTrailer(block, 0);
        break;
    case 5:
        m.kind = "duplicated attributes";
        block = framed("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PLUGINSETTINGS" +
                       attributes(names, random, 2 + random.nextInt(4)) + "/>");
        appendTrailer(block, 0);
        break;
    case 6:
    {
        m.kind = "deep nesting";
        // From 100 to 50099 levels; half the time no closing tags follow.
        const int depth = 100 + random.nextInt(50000);
        const juce::String tag = random.nextBool() ? "PLUGINSETTINGS" : "a";
        block =
            framed("<PLUGINSETTINGS dryWet=\"1\">" + juce::String::repeatedString("<" + tag + ">", depth) +
                   juce::String::repeatedString("</" + tag + ">", random.nextBool() ? depth : 0) +
                   "</PLUGINSETTINGS>");
        appendTrailer(block, 0);
        break;
    }
    case 7:
    {
        m.kind = "large binary blob";
        // Blob size is 1 to 4096 or 1 to 2^20 bytes.
        const int blobSize = 1 + random.nextInt(random.nextBool() ? 4096 : 1 << 20);
        auto blob = randomBytes(random, blobSize);
        if (random.nextBool())
        {
            // A believable header in front of noise.
            juce::MemoryOutputStream out;
            out.writeInt(static_cast<int>(binaryXmlMagic));
            out.writeInt(random.nextBool() ? blobSize : random.nextInt());
            out << blob;
            blob = out.getMemoryBlock();
        }
        // Noise either follows the valid state or replaces it.
        if (random.nextBool())
            block.append(blob.getData(), blob.getSize());
        else
            block = blob;
        break;
    }
    case 8:
    {
        m.kind = "foreign or nested markup";
        const char* const texts[] = {
            "<PLUGINSETTINGS dryWet=\"1\"><PLUGINSETTINGS dryWet=\"0\"/></PLUGINSETTINGS>",
            "<OTHER dryWet=\"1\"/>",
            "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><PLUGINSETTINGS "
            "dryWet=\"&b;\"/>",
            "<!-- --><PLUGINSETTINGS dryWet=\"0.3\"/>",
            "<PLUGINSETTINGS dryWet=\"0.3\"><![CDATA[x]]></PLUGINSETTINGS>",
            "<PLUGINSETTINGS dryWet=\"0.3\"",
            "<PLUGINSETTINGS dryWet='0.3'/>",
            "<PLUGINSETTINGS dryWet=\"0.3\"/><PLUGINSETTINGS dryWet=\"0.7\"/>",
            "PLUGINSETTINGS",
        };
        block = framed(texts[random.nextInt(static_cast<int>(std::size(texts)))]);
        if (random.nextBool())
            appendTrailer(block, random.nextBool() ? 0 : lyingSize(random, block.getSize() + 31));
        break;
    }
    default:
    {
        m.kind = "spliced bytes";
        // An empty block is returned unchanged, still labelled "spliced bytes".
        if (size == 0)
            break;
        // The insert point lies inside the existing bytes, never at the end.
        const auto at = static_cast<size_t>(random.nextInt(static_cast<int>(size)));
        auto piece = randomBytes(random, 1 + random.nextInt(64));
        block.insert(piece.getData(), piece.getSize(), at);
        break;
    }
    }
    return m;
}
} // namespace

Mutant mutate(const juce::MemoryBlock& valid, const juce::StringArray& parameterNames, juce::Random& random)
{
    auto mutant = mutateOnce(valid, parameterNames, random);
    // Now and then a second damage on top of the first.
    if (random.nextInt(5) == 0)
    {
        // The second mutation works on the first one's output, not on the valid block.
        auto again = mutateOnce(mutant.block, parameterNames, random);
        again.kind = "two mutations";
        return again;
    }
    return mutant;
}
} // namespace StateMutations
