#include "key_tally.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <thread>
#include <limits>
#include <memory>
#include <new>

#include "analysis/colour_tally.h"
#include "analysis/one_pass_tally.h"
#include "common/colour_words.h"
#include "common/pixmap.h"
#include "common/zeroed_block.h"
#include "platform/exceptions.h"

namespace tintora::python {

namespace {

constexpr std::uint32_t kNoPosition = std::numeric_limits<std::uint32_t>::max();

// Positions are 32-bit to keep the tables small; more distinct values than
// that would need some hundred GiB of entries first.
void CheckRoom(const TKeyEntries& entries) {
    if (entries.size() >= kNoPosition - 1) {
        throw ERangeError("more than 4,294,967,293 distinct values in one tally");
    }
}

std::uint32_t NewEntry(TKeyEntries& entries, std::uint64_t key, std::uint64_t first) {
    CheckRoom(entries);
    const auto position = static_cast<std::uint32_t>(entries.size());
    entries.Keys.push_back(key);
    entries.Counts.push_back(0);
    entries.First.push_back(first);
    return position;
}

// Open addressing, probed linearly from a multiplicative hash; the key sits
// beside its position, so a probe is one trip to memory.
class THashPositions {
public:
    explicit THashPositions(std::size_t expected = 0) {
        std::size_t slots = 64;
        while (slots < expected * 2) slots *= 2;
        Resize(slots);
    }

    template <class New>
    std::uint32_t FindOrAdd(std::uint64_t key, const New& made) {
        // Labels and colours come back row after row (a region of a mask
        // spans many rows): the keys met lately answer from a table that
        // stays in the first-level cache.
        TSlot& recent = recent_[RecentOf(key)];
        if (recent.Position != kNoPosition && recent.Key == key) return recent.Position;
        const std::uint32_t position = FindOrAddInTable(key, made);
        recent = TSlot{key, position};
        return position;
    }

    // Sizes an empty table for about expected keys.
    void Prepare(std::size_t expected) {
        if (slots_.size() < expected * 2) {
            std::size_t slots = 64;
            while (slots < expected * 2) slots *= 2;
            Resize(slots);
        }
    }
    // Empties the table of these keys (every key it holds), and lets a
    // table grown large go.
    void Forget(const std::vector<std::uint64_t>& keys) {
        if (slots_.size() > (std::size_t{1} << 16)) {
            Reset();
            return;
        }
        for (std::uint64_t key : keys) {
            // Slots emptied before this one may lie on its probe: a probe
            // passes over empty slots here, and ends at the key's own.
            std::size_t i = Hash(key);
            while (slots_[i].Key != key || slots_[i].Position == kNoPosition) {
                i = (i + 1) & mask_;
            }
            slots_[i].Position = kNoPosition;
            recent_[RecentOf(key)].Position = kNoPosition;
        }
        used_ = 0;
    }
    // An empty table of the smallest size, whatever state it was left in.
    void Reset() {
        Resize(64);
        std::fill(recent_.begin(), recent_.end(), TSlot{0, kNoPosition});
        used_ = 0;
    }

private:
    static std::size_t RecentOf(std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits));
    }
    template <class New>
    std::uint32_t FindOrAddInTable(std::uint64_t key, const New& made) {
        std::size_t i = Hash(key);
        for (;;) {
            TSlot& slot = slots_[i];
            if (slot.Position == kNoPosition) {
                slot.Key = key;
                slot.Position = made();
                if (++used_ * 2 > slots_.size()) {
                    const std::uint32_t position = slot.Position;
                    Grow();
                    return position;
                }
                return slot.Position;
            }
            if (slot.Key == key) return slot.Position;
            i = (i + 1) & mask_;
        }
    }

    struct TSlot {
        std::uint64_t Key;
        std::uint32_t Position;
    };
    static constexpr int kRecentBits = 9;
    std::size_t Hash(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Resize(std::size_t slots) {
        slots_.assign(slots, TSlot{0, kNoPosition});
        mask_ = slots - 1;
        shift_ = 64 - std::countr_zero(slots);
    }
    void Grow() {
        std::vector<TSlot> old = std::move(slots_);
        Resize(old.size() * 2);
        for (const TSlot& slot : old) {
            if (slot.Position == kNoPosition) continue;
            std::size_t i = Hash(slot.Key);
            while (slots_[i].Position != kNoPosition) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }
    std::vector<TSlot> recent_ = std::vector<TSlot>(std::size_t{1} << kRecentBits,
                                                    TSlot{0, kNoPosition});
    std::vector<TSlot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 0;
    std::size_t used_ = 0;
};

// One position word per possible key, for keys of up to 24 bits: no probing
// and no growing. The 24-bit table comes as zero pages that the system maps
// only as they are touched; position + 1 is kept, 0 for a key not met.
class TDirectPositions {
public:
    explicit TDirectPositions(int bits) {
        if (bits > 16) {
            colourWords_ = MakeColourWords();
            words_ = colourWords_.get();
        } else {
            small_.assign(std::size_t{1} << bits, 0);
            words_ = small_.data();
        }
    }
    template <class New>
    std::uint32_t FindOrAdd(std::uint64_t key, const New& made) {
        std::uint32_t& word = words_[key];
        if (word == 0) word = made() + 1;
        return word - 1;
    }

private:
    TColourWords colourWords_;
    std::vector<std::uint32_t> small_;
    std::uint32_t* words_ = nullptr;
};

// Reads the key of the element at p, false for one that is left out.
template <TKeyForm Form, bool Skip, int LabelSize = 0>
struct TKeyReader {
    std::ptrdiff_t Channel;
    std::size_t ItemSize;

    bool operator()(const std::uint8_t* p, std::uint64_t& key) const {
        if constexpr (Form == TKeyForm::Grey8) {
            key = std::uint64_t{p[0]} * 0x010101u;
        } else if constexpr (Form == TKeyForm::Rgb8 || Form == TKeyForm::Rgba8 ||
                             Form == TKeyForm::Rgba8A) {
            key = std::uint64_t{p[0]} << 16 | std::uint64_t{p[Channel]} << 8 | p[2 * Channel];
            if constexpr (Form != TKeyForm::Rgb8) {
                const std::uint8_t alpha = p[3 * Channel];
                if (Skip && alpha == 0) return false;
                if constexpr (Form == TKeyForm::Rgba8A) key |= std::uint64_t{alpha} << 24;
            }
        } else if constexpr (Form == TKeyForm::Grey16) {
            key = Word16(p) * 0x000100010001ull;
        } else if constexpr (Form == TKeyForm::Rgb16 || Form == TKeyForm::Rgba16 ||
                             Form == TKeyForm::Rgba16A) {
            key = Word16(p) << 32 | Word16(p + Channel) << 16 | Word16(p + 2 * Channel);
            if constexpr (Form != TKeyForm::Rgb16) {
                const std::uint64_t alpha = Word16(p + 3 * Channel);
                if (Skip && alpha == 0) return false;
                if constexpr (Form == TKeyForm::Rgba16A) key |= alpha << 48;
            }
        } else if constexpr (LabelSize == 1) {
            key = p[0];
        } else if constexpr (LabelSize == 2) {
            key = Word16(p);
        } else if constexpr (LabelSize == 4) {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            key = v;
        } else {
            std::memcpy(&key, p, 8);
        }
        return true;
    }
    static std::uint64_t Word16(const std::uint8_t* p) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
};

// The walk: a run of equal keys costs one look-up, the common case of
// masks, labels and flat areas, and so does a key equal to the one just
// above it (a region spans rows): the row above keeps its keys' positions.
template <class Positions, class Reader>
void Walk(const TArrayView& view, const Reader& read, Positions& positions,
          TKeyEntries& entries) {
    struct TMet {
        std::uint64_t Key;
        std::uint32_t Position;
    };
    std::vector<TMet> above(view.Width, TMet{0, kNoPosition});
    std::vector<TMet> current(view.Width);
    std::uint64_t lastKey = 0;
    std::uint32_t last = kNoPosition;
    std::uint64_t run = 0;
    for (std::size_t y = 0; y < view.Height; ++y) {
        const std::uint8_t* p = view.Data + static_cast<std::ptrdiff_t>(y) * view.RowStride;
        const std::uint64_t rowStart = static_cast<std::uint64_t>(y) * view.Width;
        TMet* const met = current.data();
        const TMet* const up = above.data();
        for (std::size_t x = 0; x < view.Width; ++x, p += view.ColumnStride) {
            std::uint64_t key;
            if (!read(p, key)) {
                met[x].Position = kNoPosition;
                continue;
            }
            if (key == lastKey && last != kNoPosition) {
                ++run;
                met[x] = TMet{key, last};
                continue;
            }
            if (last != kNoPosition) entries.Counts[last] += run;
            if (up[x].Position != kNoPosition && up[x].Key == key) {
                last = up[x].Position;
            } else {
                last = positions.FindOrAdd(key,
                                           [&] { return NewEntry(entries, key, rowStart + x); });
            }
            lastKey = key;
            run = 1;
            met[x] = TMet{key, last};
        }
        above.swap(current);
    }
    if (last != kNoPosition) entries.Counts[last] += run;
}

// The first pixel of each colour of a tally in first-appearance order, in
// one more walk with one comparison a pixel: the next colour not yet met is
// met first exactly where it first appears.
template <class Reader>
void FindFirstPixels(const TArrayView& view, const Reader& read, TKeyEntries& entries) {
    // Written once each, not cleared first: a pass over megabytes of its own.
    entries.First.reserve(entries.size());
    const std::uint64_t* const keys = entries.Keys.data();
    const std::size_t distinct = entries.size();
    std::size_t next = 0;
    for (std::size_t y = 0; y < view.Height && next < distinct; ++y) {
        const std::uint8_t* p = view.Data + static_cast<std::ptrdiff_t>(y) * view.RowStride;
        const std::uint64_t rowStart = static_cast<std::uint64_t>(y) * view.Width;
        for (std::size_t x = 0; x < view.Width && next < distinct; ++x, p += view.ColumnStride) {
            std::uint64_t key;
            read(p, key);
            if (key == keys[next]) {
                entries.First.push_back(rowStart + x);
                ++next;
            }
        }
    }
    if (next != distinct) throw ERangeError("the tally and the first sightings disagree");
}

// A large picture of 8-bit colours goes to the tool's own tally (red
// buckets), in two bands of rows on two threads as the tool shares a map
// out, whose order and counts are those of the walk above. Each band packs
// its rows into words a row at a time: no map of the whole picture, whose
// fresh pages cost more than the tally.
template <TKeyForm Form>
void TallyInBands(const TArrayView& view, TKeyEntries& entries) {
    const TKeyReader<Form, false> read{view.ChannelStride, view.ItemSize};
    constexpr std::size_t kBands = 2;
    std::vector<TColourTally> bands(kBands);
    const auto walkBand = [&](std::size_t band) {
        std::vector<TPixel> row(view.Width);
        const std::size_t from = view.Height * band / kBands;
        const std::size_t to = view.Height * (band + 1) / kBands;
        for (std::size_t y = from; y < to; ++y) {
            const std::uint8_t* p = view.Data + static_cast<std::ptrdiff_t>(y) * view.RowStride;
            for (std::size_t x = 0; x < view.Width; ++x, p += view.ColumnStride) {
                std::uint64_t key;
                read(p, key);
                row[x] = 0xFF000000u | static_cast<TPixel>(key);
            }
            bands[band].AddRow(row.data(), row.size());
        }
    };
    std::exception_ptr failed;
    std::thread second([&] {
        try {
            walkBand(1);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        walkBand(0);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (failed) std::rethrow_exception(failed);
    const std::vector<TColourCount> counted = TColourTally::MergedEntries(bands.data(), kBands, 2);
    entries.Keys.reserve(counted.size());
    entries.Counts.reserve(counted.size());
    for (const TColourCount& entry : counted) {
        entries.Keys.push_back(entry.Colour & 0x00FFFFFFu);
        entries.Counts.push_back(entry.Count);
    }
    FindFirstPixels(view, read, entries);
}

// A small picture of 8-bit colours goes to the tool's one-pass tally, its
// words packed into a buffer the thread keeps. The first pixel of each
// colour is then found in one more pass with one comparison a pixel: the
// colours come in order of first appearance, so the next one not yet met
// is met first exactly where it first appears.
template <TKeyForm Form>
void TallyOnePass(const TArrayView& view, TKeyEntries& entries) {
    const TKeyReader<Form, false> read{view.ChannelStride, view.ItemSize};
    thread_local std::vector<TPixel> kept;
    // The thread's buffer is reached through the TLS resolver in a shared
    // object: once here, never inside the loops.
    std::vector<TPixel>& words = kept;
    const std::size_t count = view.Height * view.Width;
    words.resize(count);
    const TPixel* const packed = words.data();
    TPixel* out = words.data();
    for (std::size_t y = 0; y < view.Height; ++y) {
        const std::uint8_t* p = view.Data + static_cast<std::ptrdiff_t>(y) * view.RowStride;
        for (std::size_t x = 0; x < view.Width; ++x, p += view.ColumnStride) {
            std::uint64_t key;
            read(p, key);
            *out++ = 0xFF000000u | static_cast<TPixel>(key);
        }
    }
    const std::vector<TColourCount> counted = OnePassTally(packed, count);
    entries.Keys.resize(counted.size());
    entries.Counts.resize(counted.size());
    entries.First.resize(counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        entries.Keys[i] = counted[i].Colour & 0x00FFFFFFu;
        entries.Counts[i] = counted[i].Count;
    }
    std::size_t next = 0;
    const std::uint64_t* const keys = entries.Keys.data();
    std::uint64_t* const first = entries.First.data();
    const std::size_t distinct = counted.size();
    for (std::size_t i = 0; i < count && next < distinct; ++i) {
        if ((packed[i] & 0x00FFFFFFu) == keys[next]) first[next++] = i;
    }
    if (next != counted.size()) throw ERangeError("the tally and the first sightings disagree");
}

// A large array is walked in two bands of rows on two threads, each with a
// table of its own; the lower band's entries then follow the upper band's
// in its order, as the whole walk would have met them.
template <class Reader>
void WalkInBands(const TArrayView& view, const Reader& read, THashPositions& positions,
                 TKeyEntries& entries) {
    if (view.Height * view.Width < (std::size_t{1} << 20) || view.Height < 2) {
        Walk(view, read, positions, entries);
        return;
    }
    TArrayView upper = view;
    upper.Height = view.Height / 2;
    TArrayView lower = view;
    lower.Height = view.Height - upper.Height;
    lower.Data = view.Data + static_cast<std::ptrdiff_t>(upper.Height) * view.RowStride;
    TKeyEntries below;
    std::exception_ptr failed;
    std::thread second([&] {
        try {
            THashPositions own(1u << 12);
            Walk(lower, read, own, below);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        Walk(upper, read, positions, entries);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (failed) std::rethrow_exception(failed);
    const std::uint64_t offset = static_cast<std::uint64_t>(upper.Height) * view.Width;
    for (std::size_t i = 0; i < below.size(); ++i) {
        const std::uint64_t key = below.Keys[i];
        const std::uint32_t at = positions.FindOrAdd(
            key, [&] { return NewEntry(entries, key, below.First[i] + offset); });
        entries.Counts[at] += below.Counts[i];
    }
}

template <TKeyForm Form, bool Skip, int LabelSize = 0>
void TallyWith(const TArrayView& view, TKeyEntries& entries) {
    const TKeyReader<Form, Skip, LabelSize> read{view.ChannelStride, view.ItemSize};
    const std::size_t elements = view.Height * view.Width;
    int directBits = 0;
    if constexpr (Form == TKeyForm::Label) {
        if (view.ItemSize <= 2) directBits = static_cast<int>(view.ItemSize) * 8;
    } else if constexpr (Form == TKeyForm::Grey8 || Form == TKeyForm::Rgb8 ||
                         Form == TKeyForm::Rgba8) {
        // Small pictures take the one-pass tally, large ones the red
        // buckets, as the tool's TallyColours chooses; pixels left out by
        // their alpha are the walk's.
        if (!Skip && elements >= kOnePassPixels) {
            TallyInBands<Form>(view, entries);
            return;
        }
        if (!Skip) {
            TallyOnePass<Form>(view, entries);
            return;
        }
        if (elements >= (std::size_t{1} << 18)) directBits = 24;
    }
    if (directBits != 0) {
        TDirectPositions positions(directBits);
        Walk(view, read, positions, entries);
    } else {
        // The thread keeps its table for the next array: a small picture
        // then costs clearing the slots it used, not fresh pages.
        thread_local THashPositions kept;
        const std::size_t expected = std::min<std::size_t>(elements, 1u << 12);
        kept.Prepare(expected);
        entries.Keys.reserve(expected);
        entries.Counts.reserve(expected);
        entries.First.reserve(expected);
        try {
            WalkInBands(view, read, kept, entries);
        } catch (...) {
            kept.Reset();
            throw;
        }
        kept.Forget(entries.Keys);
    }
}

template <TKeyForm Form>
void TallyForm(const TArrayView& view, bool skip, TKeyEntries& entries) {
    if (skip) {
        TallyWith<Form, true>(view, entries);
    } else {
        TallyWith<Form, false>(view, entries);
    }
}

}  // namespace

TKeyEntries TallyArray(const TArrayView& view, const TArrayTake& take) {
    TKeyEntries entries;
    if (view.Height == 0 || view.Width == 0) return entries;
    switch (take.Form) {
        case TKeyForm::Grey8:
            TallyForm<TKeyForm::Grey8>(view, false, entries);
            break;
        case TKeyForm::Rgb8:
            TallyForm<TKeyForm::Rgb8>(view, false, entries);
            break;
        case TKeyForm::Rgba8:
            TallyForm<TKeyForm::Rgba8>(view, take.SkipTransparent, entries);
            break;
        case TKeyForm::Rgba8A:
            TallyForm<TKeyForm::Rgba8A>(view, take.SkipTransparent, entries);
            break;
        case TKeyForm::Grey16:
            TallyForm<TKeyForm::Grey16>(view, false, entries);
            break;
        case TKeyForm::Rgb16:
            TallyForm<TKeyForm::Rgb16>(view, false, entries);
            break;
        case TKeyForm::Rgba16:
            TallyForm<TKeyForm::Rgba16>(view, take.SkipTransparent, entries);
            break;
        case TKeyForm::Rgba16A:
            TallyForm<TKeyForm::Rgba16A>(view, take.SkipTransparent, entries);
            break;
        case TKeyForm::Label:
            switch (view.ItemSize) {
                case 1:
                    TallyWith<TKeyForm::Label, false, 1>(view, entries);
                    break;
                case 2:
                    TallyWith<TKeyForm::Label, false, 2>(view, entries);
                    break;
                case 4:
                    TallyWith<TKeyForm::Label, false, 4>(view, entries);
                    break;
                default:
                    TallyWith<TKeyForm::Label, false, 8>(view, entries);
                    break;
            }
            break;
    }
    return entries;
}

TKeyEntries TallyPixmap(const TPixmap& map, unsigned threads) {
    TKeyEntries entries;
    const std::vector<TColourCount> counted = TallyColours(map, threads);
    entries.Keys.resize(counted.size());
    entries.Counts.resize(counted.size());
    entries.First.resize(counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        entries.Keys[i] = counted[i].Colour & 0x00FFFFFFu;
        entries.Counts[i] = counted[i].Count;
    }
    const TPixel* const words = map.data();
    const std::size_t count = map.size() * map.width();
    std::size_t next = 0;
    for (std::size_t i = 0; i < count && next < counted.size(); ++i) {
        if ((words[i] & 0x00FFFFFFu) == entries.Keys[next]) entries.First[next++] = i;
    }
    if (next != counted.size()) throw ERangeError("the tally and the first sightings disagree");
    return entries;
}

struct TEntryMerger::TIndex {
    explicit TIndex(bool keys24) {
        if (keys24) Direct = std::make_unique<TDirectPositions>(24);
    }
    template <class New>
    std::uint32_t FindOrAdd(std::uint64_t key, const New& made) {
        return Direct ? Direct->FindOrAdd(key, made) : Positions.FindOrAdd(key, made);
    }
    std::unique_ptr<TDirectPositions> Direct;
    THashPositions Positions;
};

TEntryMerger::TEntryMerger(bool keys24) : index_(std::make_unique<TIndex>(keys24)), keys24_(keys24) {}
TEntryMerger::~TEntryMerger() = default;

void TEntryMerger::Add(const TKeyEntries& other) {
    std::uint64_t total = 0;
    for (std::uint64_t count : other.Counts) {
        if (__builtin_add_overflow(total, count, &total)) total = ~std::uint64_t{0};
    }
    std::uint64_t sum;
    if (__builtin_add_overflow(total_, total, &sum) || total == ~std::uint64_t{0}) {
        throw ERangeError("the pixels of the set no longer fit 64 bits");
    }
    // Room first, so that a failure leaves the entries as they were; grown
    // by half at least, or a set of many small tallies copies its entries
    // once per tally.
    const std::size_t needed = entries_.size() + other.size();
    if (needed > entries_.Keys.capacity()) {
        const std::size_t room = std::max(needed, entries_.Keys.capacity() * 3 / 2);
        entries_.Keys.reserve(room);
        entries_.Counts.reserve(room);
    }
    if (entries_.size() + other.size() >= kNoPosition - 1) CheckRoom(entries_);
    for (std::size_t i = 0; i < other.size(); ++i) {
        const std::uint64_t key = other.Keys[i];
        const std::uint32_t at = index_->FindOrAdd(key, [&] {
            const auto position = static_cast<std::uint32_t>(entries_.size());
            entries_.Keys.push_back(key);
            entries_.Counts.push_back(0);
            return position;
        });
        entries_.Counts[at] += other.Counts[i];
    }
    total_ = sum;
}

TKeyEntries TEntryMerger::Take() {
    TKeyEntries out = std::move(entries_);
    entries_ = {};
    index_ = std::make_unique<TIndex>(keys24_);
    total_ = 0;
    return out;
}

}  // namespace tintora::python
