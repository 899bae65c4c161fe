#include "core/editing/TextBuffer.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace core {

void LineStarts::clear()
{
    FStarts.clear();
    std::vector<std::size_t>().swap(FWideStarts);
    FWide = false;
}

void LineStarts::Widen()
{
    FWideStarts.assign(FStarts.begin(), FStarts.end());
    std::vector<std::uint32_t>().swap(FStarts);
    FWide = true;
}

void LineStarts::push_back(std::size_t start)
{
    if (!FWide && start > UINT32_MAX)
        Widen();
    if (FWide)
        FWideStarts.push_back(start);
    else
        FStarts.push_back(static_cast<std::uint32_t>(start));
}

void LineStarts::Shift(std::size_t from, std::ptrdiff_t delta)
{
    if (from >= size())
        return;
    if (!FWide && delta > 0 && FStarts.back() + static_cast<std::size_t>(delta) > UINT32_MAX)
        Widen(); // the last start is the largest
    auto shift = [from, delta](auto& starts) {
        using T = typename std::remove_reference_t<decltype(starts)>::value_type;
        for (std::size_t i = from; i < starts.size(); ++i)
            starts[i] = static_cast<T>(static_cast<std::ptrdiff_t>(starts[i]) + delta);
    };
    if (FWide)
        shift(FWideStarts);
    else
        shift(FStarts);
}

void LineStarts::Erase(std::size_t first, std::size_t last)
{
    auto erase = [first, last](auto& starts) {
        starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(first),
                     starts.begin() + static_cast<std::ptrdiff_t>(last));
    };
    if (FWide)
        erase(FWideStarts);
    else
        erase(FStarts);
}

void LineStarts::Insert(std::size_t at, const std::vector<std::size_t>& starts)
{
    if (starts.empty())
        return;
    if (!FWide && starts.back() > UINT32_MAX)
        Widen();
    if (FWide)
        FWideStarts.insert(FWideStarts.begin() + static_cast<std::ptrdiff_t>(at), starts.begin(), starts.end());
    else
        FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(at), starts.begin(), starts.end());
}

std::size_t LineStarts::UpperBound(std::size_t pos) const
{
    if (FWide)
        return static_cast<std::size_t>(std::upper_bound(FWideStarts.begin(), FWideStarts.end(), pos) -
                                        FWideStarts.begin());
    if (pos >= UINT32_MAX)
        return FStarts.size(); // every start fits in 32 bits
    return static_cast<std::size_t>(std::upper_bound(FStarts.begin(), FStarts.end(), static_cast<std::uint32_t>(pos)) -
                                    FStarts.begin());
}

TextBuffer::TextBuffer()
{
    Assign({});
}

void TextBuffer::Assign(std::u16string text)
{
    FAscii = false;
    FAsciiText.reset();
    FAssigned = std::move(text);
    FGrown.reset();
    FData = FAssigned.data();
    FCapacity = FGapStart = FGapEnd = FAssigned.size();
    IndexLines();
}

void TextBuffer::AssignAscii(platform::LargeArray<char> text, std::size_t size)
{
    AssignAscii(std::shared_ptr<const char[]>(std::move(text)), size);
}

void TextBuffer::AssignAscii(std::shared_ptr<const char[]> text, std::size_t size)
{
    FAssigned = std::u16string();
    FGrown.reset();
    FData = nullptr;
    FAsciiText = std::move(text);
    FAscii = true;
    FCapacity = FGapStart = FGapEnd = size;
    IndexLines();
}

void TextBuffer::IndexLines()
{
    FLineStarts.clear();
    FLineStarts.push_back(0);
    FLongest = 0;
    std::size_t longestLength = 0;
    const std::size_t size = FCapacity;
    auto next = [this, size](std::size_t start) -> std::size_t {
        if (FAscii) {
            const char* const data = FAsciiText.get();
            const void* hit = size > start ? std::memchr(data + start, '\n', size - start) : nullptr;
            return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : size;
        }
        const char16_t* hit = std::char_traits<char16_t>::find(FData + start, size - start, u'\n');
        return hit ? static_cast<std::size_t>(hit - FData) : size;
    };
    for (std::size_t start = 0;;) {
        const std::size_t end = next(start);
        const bool hit = end < size;
        if (end - start > longestLength) {
            longestLength = end - start;
            FLongest = FLineStarts.size() - 1;
        }
        if (!hit)
            break;
        start = end + 1;
        FLineStarts.push_back(start);
    }
}

std::size_t TextBuffer::LineLength(std::size_t line) const
{
    const std::size_t next = line + 1 < FLineStarts.size() ? FLineStarts[line + 1] - 1 : Size();
    return next - FLineStarts[line];
}

std::size_t TextBuffer::LineOf(std::size_t pos) const
{
    return FLineStarts.UpperBound(pos) - 1;
}

std::u16string TextBuffer::Text(std::size_t pos, std::size_t count) const
{
    std::u16string out(count, u'\0');
    Copy(pos, count, out.data());
    return out;
}

void TextBuffer::Copy(std::size_t pos, std::size_t count, char16_t* out) const
{
    if (FAscii) {
        const char* from = FAsciiText.get() + pos;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<char16_t>(from[i]);
        return;
    }
    const std::size_t end = pos + count;
    if (pos < FGapStart) {
        const std::size_t n = std::min(end, FGapStart) - pos;
        std::memcpy(out, FData + pos, n * sizeof(char16_t));
        out += n;
    }
    if (end > FGapStart) {
        const std::size_t from = std::max(pos, FGapStart);
        std::memcpy(out, FData + from + GapSize(), (end - from) * sizeof(char16_t));
    }
}

void TextBuffer::Widen(std::size_t extra)
{
    // as Reserve makes room: the whole text before a gap at its end
    const std::size_t size = Size();
    const std::size_t gap = std::max<std::size_t>(extra, std::max<std::size_t>(size / 8, 4096));
    platform::LargeArray<char16_t> grown = platform::AllocateLargeArray<char16_t>(size + gap);
    const char* from = FAsciiText.get();
    char16_t* to = grown.get();
    for (std::size_t i = 0; i < size; ++i)
        to[i] = static_cast<char16_t>(from[i]);
    FGrown = std::move(grown);
    FData = FGrown.get();
    FCapacity = size + gap;
    FGapStart = size;
    FGapEnd = FCapacity;
    FAscii = false;
    FAsciiText.reset();
}

std::u16string_view TextBuffer::View()
{
    if (FAscii)
        Widen(0);
    MoveGap(Size());
    return std::u16string_view(FData, FGapStart);
}

void TextBuffer::MoveGap(std::size_t pos)
{
    char16_t* data = FData;
    if (pos < FGapStart)
        std::memmove(data + pos + GapSize(), data + pos, (FGapStart - pos) * sizeof(char16_t));
    else if (pos > FGapStart)
        std::memmove(data + FGapStart, data + FGapEnd, (pos - FGapStart) * sizeof(char16_t));
    FGapEnd = pos + GapSize();
    FGapStart = pos;
}

void TextBuffer::Reserve(std::size_t extra)
{
    if (FAscii)
        Widen(extra);
    if (GapSize() >= extra)
        return;
    // the gap grows with the text, so that typing reallocates rarely
    const std::size_t gap = std::max<std::size_t>(extra, std::max<std::size_t>(Size() / 8, 4096));
    const std::size_t after = FCapacity - FGapEnd;
    const std::size_t capacity = Size() + gap;
    platform::LargeArray<char16_t> grown = platform::AllocateLargeArray<char16_t>(capacity);
    std::memcpy(grown.get(), FData, FGapStart * sizeof(char16_t));
    std::memcpy(grown.get() + capacity - after, FData + FGapEnd, after * sizeof(char16_t));
    FGrown = std::move(grown);
    FAssigned = std::u16string();
    FData = FGrown.get();
    FCapacity = capacity;
    FGapEnd = capacity - after;
}

void TextBuffer::Insert(std::size_t pos, std::u16string_view text)
{
    if (text.empty())
        return;
    Reserve(text.size());
    MoveGap(pos);
    std::memcpy(FData + FGapStart, text.data(), text.size() * sizeof(char16_t));
    FGapStart += text.size();

    const std::size_t line = LineOf(pos);
    FLineStarts.Shift(line + 1, static_cast<std::ptrdiff_t>(text.size()));
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            added.push_back(pos + i + 1);
    FLineStarts.Insert(line + 1, added);
}

void TextBuffer::Erase(std::size_t pos, std::size_t count)
{
    count = std::min(count, Size() - std::min(pos, Size()));
    if (count == 0)
        return;
    const std::size_t first = LineOf(pos), last = LineOf(pos + count);
    if (FAscii)
        Widen(0);
    MoveGap(pos);
    FGapEnd += count;
    FLineStarts.Erase(first + 1, last + 1);
    FLineStarts.Shift(first + 1, -static_cast<std::ptrdiff_t>(count));
}

std::u16string TextBuffer::Release()
{
    std::u16string text = FGrown || FAscii ? Text(0, Size()) : std::move(FAssigned);
    Assign({});
    return text;
}

void TextBuffer::PointAtData()
{
    FData = FAscii ? nullptr : FGrown ? FGrown.get() : FAssigned.data();
}

void TextBuffer::Swap(TextBuffer& other) noexcept
{
    std::swap(FAssigned, other.FAssigned);
    std::swap(FGrown, other.FGrown);
    std::swap(FCapacity, other.FCapacity);
    std::swap(FGapStart, other.FGapStart);
    std::swap(FGapEnd, other.FGapEnd);
    std::swap(FAsciiText, other.FAsciiText);
    std::swap(FAscii, other.FAscii);
    std::swap(FLineStarts, other.FLineStarts);
    std::swap(FLongest, other.FLongest);
    PointAtData(); // a short string's characters live inside it, so they moved
    other.PointAtData();
}

void TextBuffer::CopyFrom(const TextBuffer& other)
{
    if (&other == this)
        return;
    const std::size_t size = other.Size();
    if (other.FAscii) {
        FAssigned = std::u16string();
        FGrown.reset();
        FAsciiText = other.FAsciiText; // never written to: shared, not copied
        FAscii = true;
    } else {
        std::u16string copy = other.Text(0, size);
        FAsciiText.reset();
        FAscii = false;
        FGrown.reset();
        FAssigned = std::move(copy);
    }
    FCapacity = FGapStart = FGapEnd = size;
    PointAtData();
    FLineStarts = other.FLineStarts;
    FLongest = other.FLongest;
}

void TextBuffer::ReplaceKeepingAscii(std::size_t pos, std::size_t count, std::u16string_view text)
{
    pos = std::min(pos, Size());
    count = std::min(count, Size() - pos);
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    if (!FAscii || !ascii) {
        Erase(pos, count);
        Insert(pos, text);
        return;
    }
    const std::size_t size = Size(), newSize = size - count + text.size();
    const char* const from = FAsciiText.get();
    platform::LargeArray<char> block = platform::AllocateLargeArray<char>(newSize + 1);
    char* const to = block.get();
    std::memcpy(to, from, pos);
    for (std::size_t i = 0; i < text.size(); ++i)
        to[pos + i] = static_cast<char>(text[i]);
    std::memcpy(to + pos + text.size(), from + pos + count, size - pos - count);
    // the line starts after the edit move by the difference; those inside it are made anew
    const std::size_t first = LineOf(pos), last = LineOf(pos + count);
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            added.push_back(pos + i + 1);
    FLineStarts.Erase(first + 1, last + 1);
    FLineStarts.Shift(first + 1, static_cast<std::ptrdiff_t>(text.size()) - static_cast<std::ptrdiff_t>(count));
    FLineStarts.Insert(first + 1, added);
    FAsciiText = std::shared_ptr<const char[]>(std::move(block));
    FCapacity = FGapStart = FGapEnd = newSize;
}

void EditHistory::Clear()
{
    FSteps.clear();
    FDone = 0;
    FSealed = true;
}

void EditHistory::Record(Step step)
{
    FSteps.resize(FDone); // what was undone cannot be redone after a new edit
    if (!FSealed && !FSteps.empty() && step.kind != Kind::Other && FSteps.back().kind == step.kind) {
        Step& last = FSteps.back();
        if (step.kind == Kind::Typing && step.removed.empty() && step.pos == last.pos + last.inserted.size()) {
            last.inserted += step.inserted;
            return;
        }
        if (step.kind == Kind::Deleting && step.inserted.empty()) {
            if (step.pos + step.removed.size() == last.pos) { // backwards
                last.removed.insert(0, step.removed);
                last.pos = step.pos;
                return;
            }
            if (step.pos == last.pos) { // forwards
                last.removed += step.removed;
                return;
            }
        }
    }
    FSealed = step.kind == Kind::Other || step.kind == Kind::Block;
    FSteps.push_back(std::move(step));
    FDone = FSteps.size();
}

bool EditHistory::IsDone(const TextBuffer* whole) const
{
    for (std::size_t i = 0; i < FDone; ++i)
        if (FSteps[i].whole.get() == whole)
            return whole != nullptr;
    return false;
}

std::size_t EditHistory::Undo(TextBuffer& buffer)
{
    const Step& step = FSteps[--FDone];
    FSealed = true;
    if (step.whole) {
        buffer.Swap(*step.whole);
        return 0;
    }
    if (step.kind == Kind::Block)
        buffer.ReplaceKeepingAscii(step.pos, step.inserted.size(), step.removed);
    else {
        buffer.Erase(step.pos, step.inserted.size());
        buffer.Insert(step.pos, step.removed);
    }
    return step.pos + step.removed.size();
}

std::size_t EditHistory::Redo(TextBuffer& buffer)
{
    const Step& step = FSteps[FDone++];
    FSealed = true;
    if (step.whole) {
        buffer.Swap(*step.whole);
        return 0;
    }
    if (step.kind == Kind::Block)
        buffer.ReplaceKeepingAscii(step.pos, step.removed.size(), step.inserted);
    else {
        buffer.Erase(step.pos, step.removed.size());
        buffer.Insert(step.pos, step.inserted);
    }
    return step.pos + step.inserted.size();
}

std::u16string WithLfBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace core
