#include "plugin/SavedState.h"

#include <cstring>

namespace SavedState
{
namespace
{
// The value JUCE's copyXmlToBinary writes first.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int headerBytes = 8;

// An XML declaration, an opening tag and a closing tag: a flat element never
// needs more markup than this, and a bound on markup is a bound on depth.
constexpr int maxMarkupOpenings = 3;

bool hasFlatShape(const char* text, size_t length)
{
    int openings = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;
        // Comments, CDATA and DOCTYPE (with its entities) have no place in the block.
        if (i + 1 < length && text[i + 1] == '!')
            return false;
        if (++openings > maxMarkupOpenings)
            return false;
    }
    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> readFlatElement(const void* data, int sizeInBytes, const char* tagName)
{
    if (data == nullptr || sizeInBytes <= headerBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != binaryXmlMagic)
        return nullptr;

    // The stored length is a claim: only the bytes actually given are read.
    const auto claimed = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    const auto available = static_cast<size_t>(sizeInBytes - headerBytes);
    const char* text = bytes + headerBytes;
    const size_t length = strnlen(text, std::min(claimed, available));
    if (length == 0 || length > static_cast<size_t>(maxTextBytes))
        return nullptr;
    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(length)) || !hasFlatShape(text, length))
        return nullptr;

    // The parser forgives an element cut short; a block cut short is damaged.
    const auto xml = juce::String::fromUTF8(text, static_cast<int>(length));
    const auto ending = xml.trimEnd();
    if (!ending.endsWith("/>") && !ending.endsWith("</" + juce::String(tagName) + ">"))
        return nullptr;

    auto element = juce::parseXML(xml);
    if (element == nullptr || !element->hasTagName(tagName) || element->getNumChildElements() != 0)
        return nullptr;
    return element;
}
} // namespace SavedState
