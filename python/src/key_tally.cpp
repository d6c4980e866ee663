#include "key_tally.h"

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "common/colour_words.h"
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

private:
    struct TSlot {
        std::uint64_t Key;
        std::uint32_t Position;
    };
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
template <TKeyForm Form, bool Skip>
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
        } else {
            switch (ItemSize) {
                case 1:
                    key = p[0];
                    break;
                case 2:
                    key = Word16(p);
                    break;
                case 4: {
                    std::uint32_t v;
                    std::memcpy(&v, p, 4);
                    key = v;
                    break;
                }
                default:
                    std::memcpy(&key, p, 8);
                    break;
            }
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
// masks, labels and flat areas.
template <class Positions, class Reader>
void Walk(const TArrayView& view, const Reader& read, Positions& positions,
          TKeyEntries& entries) {
    std::uint64_t lastKey = 0;
    std::uint32_t last = kNoPosition;
    std::uint64_t run = 0;
    for (std::size_t y = 0; y < view.Height; ++y) {
        const std::uint8_t* p = view.Data + static_cast<std::ptrdiff_t>(y) * view.RowStride;
        const std::uint64_t rowStart = static_cast<std::uint64_t>(y) * view.Width;
        for (std::size_t x = 0; x < view.Width; ++x, p += view.ColumnStride) {
            std::uint64_t key;
            if (!read(p, key)) continue;
            if (key == lastKey && last != kNoPosition) {
                ++run;
                continue;
            }
            if (last != kNoPosition) entries.Counts[last] += run;
            last = positions.FindOrAdd(key, [&] { return NewEntry(entries, key, rowStart + x); });
            lastKey = key;
            run = 1;
        }
    }
    if (last != kNoPosition) entries.Counts[last] += run;
}

template <TKeyForm Form, bool Skip>
void TallyWith(const TArrayView& view, TKeyEntries& entries) {
    const TKeyReader<Form, Skip> read{view.ChannelStride, view.ItemSize};
    const std::size_t elements = view.Height * view.Width;
    int directBits = 0;
    if constexpr (Form == TKeyForm::Label) {
        if (view.ItemSize <= 2) directBits = static_cast<int>(view.ItemSize) * 8;
    } else if constexpr (Form == TKeyForm::Grey8 || Form == TKeyForm::Rgb8 ||
                         Form == TKeyForm::Rgba8) {
        // Below this size the zero pages of the table cost more than probing.
        if (elements >= (std::size_t{1} << 18)) directBits = 24;
    }
    if (directBits != 0) {
        TDirectPositions positions(directBits);
        Walk(view, read, positions, entries);
    } else {
        THashPositions positions;
        Walk(view, read, positions, entries);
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
            TallyForm<TKeyForm::Label>(view, false, entries);
            break;
    }
    return entries;
}

struct TEntryMerger::TIndex {
    THashPositions Positions;
};

TEntryMerger::TEntryMerger() : index_(std::make_unique<TIndex>()) {}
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
    // Room first, so that a failure leaves the entries as they were.
    entries_.Keys.reserve(entries_.size() + other.size());
    entries_.Counts.reserve(entries_.size() + other.size());
    if (entries_.size() + other.size() >= kNoPosition - 1) CheckRoom(entries_);
    for (std::size_t i = 0; i < other.size(); ++i) {
        const std::uint64_t key = other.Keys[i];
        const std::uint32_t at = index_->Positions.FindOrAdd(key, [&] {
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
    index_ = std::make_unique<TIndex>();
    total_ = 0;
    return out;
}

}  // namespace tintora::python
