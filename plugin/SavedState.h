#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Reading the plug-in's saved block: JUCE's binary framing (a magic number, a
// text length, then UTF-8 text) around one flat element. A block comes from a
// project file or a host, so nothing in it is trusted: the length field never
// reaches past the bytes given, the text is bounded in size, and anything but a
// single element without children is refused before the recursive XML parser
// sees it.
namespace SavedState
{
// The plug-in's own block is about 200 bytes; anything far larger is not one.
inline constexpr int maxTextBytes = 64 * 1024;

// The element named tagName in the block, or null when the block is anything
// else (damaged, foreign, nested, oversize, not UTF-8).
std::unique_ptr<juce::XmlElement> readFlatElement(const void* data, int sizeInBytes, const char* tagName);
} // namespace SavedState
