#pragma once
// The tally behind the Python module: values of up to 64 bits (a packed
// colour, a label) with their counts and the flat index of their first
// element, in order of first appearance in a row-major walk of the logical
// array, whatever its strides.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/pixmap.h"

namespace tintora::python {

struct TKeyEntries {
    std::vector<std::uint64_t> Keys;
    std::vector<std::uint64_t> Counts;
    std::vector<std::uint64_t> First;  // empty when not known
    std::size_t size() const { return Keys.size(); }
};

// How the elements of an array turn into keys.
enum class TKeyForm : std::uint8_t {
    Grey8,    // one uint8 channel, as red = green = blue
    Rgb8,     // three uint8 channels
    Rgba8,    // four, alpha dropped from the key
    Rgba8A,   // four, alpha in the key
    Grey16,
    Rgb16,
    Rgba16,
    Rgba16A,
    Label,    // one integer element of ItemSize bytes
};

// A view of a numpy array: H x W (x C) elements, strides in bytes.
struct TArrayView {
    const std::uint8_t* Data = nullptr;
    std::size_t Height = 0;
    std::size_t Width = 0;
    std::ptrdiff_t RowStride = 0;
    std::ptrdiff_t ColumnStride = 0;
    std::ptrdiff_t ChannelStride = 0;
    std::size_t ItemSize = 1;
    bool Signed = false;  // labels only
};

struct TArrayTake {
    TKeyForm Form = TKeyForm::Rgb8;
    bool SkipTransparent = false;  // elements of alpha 0 left out
};

// The whole tally of the array; raises std::bad_alloc when memory runs out.
TKeyEntries TallyArray(const TArrayView& view, const TArrayTake& take);

// The tally of a decoded picture by red, green and blue, as the tool counts
// it (TallyColours on threads threads), with each colour's first pixel.
TKeyEntries TallyPixmap(const TPixmap& map, unsigned threads);

// The entries of a set of tallies: counts of equal keys summed, in order of
// first appearance over the tallies as added. The first indices are
// dropped: a set of pictures has no single flat index. Its memory grows
// with the distinct keys, never with the tallies.
class TEntryMerger {
public:
    // keys24: every key fits 24 bits (colours by red, green and blue),
    // found then in a table of every colour rather than by hashing.
    explicit TEntryMerger(bool keys24 = false);
    ~TEntryMerger();
    // Raises ERangeError, adding nothing, when the set's count would not fit
    // 64 bits.
    void Add(const TKeyEntries& other);
    std::uint64_t Total() const { return total_; }
    TKeyEntries Take();

private:
    struct TIndex;
    std::unique_ptr<TIndex> index_;
    bool keys24_;
    TKeyEntries entries_;
    std::uint64_t total_ = 0;
};

}  // namespace tintora::python
