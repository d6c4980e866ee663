// The bindings: numpy arrays counted in place, files counted through the
// loading library, and the Tally that holds either. The Python package
// (tintora/__init__.py) puts the friendly signatures in front of the
// underscore functions here.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "cli/results/allowed_colours.h"
#include "cli/results/stray_colours.h"
#include "file_counts.h"
#include "key_tally.h"
#include "platform/exceptions.h"
#include "tally_object.h"

namespace py = pybind11;
using namespace tintora;
using namespace tintora::python;

namespace {

// Spliced into the errors PlanArray raises for a wrong object, dtype or number of dimensions.
// Being a plain char pointer, it needs the std::string that starts those messages: two pointers
// cannot be joined with +.
constexpr const char* kAccepted =
    "a numpy array: uint8 or uint16 of shape (H, W, 1), (H, W, 3) or (H, W, 4) for grey, RGB "
    "or RGBA pixels, or a 2-D integer array (uint8 ... int64) of labels";

// Names as the system gives them: bytes that are not UTF-8 come back as
// Python's surrogate escapes, as os.fsdecode makes them.
py::str FileName(const std::string& name) {
    // Returns a new reference, or null with the Python error already set. The reference is
    // therefore stolen below, not borrowed: borrowing would leak one string per name.
    PyObject* text = PyUnicode_DecodeFSDefaultAndSize(name.data(),
                                                      static_cast<Py_ssize_t>(name.size()));
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// The inverse of FileName: os.fsencode takes str, bytes or a path object and turns surrogate
// escapes back into the raw bytes, so a name that is not UTF-8 survives the round trip. It raises
// TypeError for anything else, and it needs the GIL, so callers run it before they release it.
std::string PathBytes(const py::handle& path) {
    py::object encoded = py::module_::import("os").attr("fsencode")(path);
    return encoded.cast<std::string>();
}

// '|' marks types without a byte order, such as uint8. Big-endian '>' is turned away because the
// tally copies the element's bytes straight into an integer: the value 1 stored as '>u2' would be
// read as 256 on a little-endian machine.
bool Native(const py::dtype& type) {
    const char order = py::detail::array_descriptor_proxy(type.ptr())->byteorder;
    return order == '=' || order == '|' || order == '<';
}

// What PlanArray learns from the Python side, so that the tally can run without the GIL. View
// points into the array's own memory and keeps nothing alive: the caller must hold the array for
// as long as the plan is used. LabelType stays empty for pixels.
struct TArrayPlan {
    TArrayView View;
    TArrayTake Take;
    TTallyKind Kind;
    std::string LabelType;
    std::uint64_t KeyOr = 0;  // alpha of pixels that have none, when alpha is told apart
};

// Checks the object and describes its memory without copying or converting an element. Two
// dimensions mean labels and three mean pixels, so the number of dimensions decides which dtypes
// and options are acceptable. Wrong types raise TypeError; wrong shapes or options raise
// ValueError.
TArrayPlan PlanArray(const py::handle& object, bool alpha, bool skipTransparent) {
    // A test, not a conversion: a list of lists is refused rather than turned into a temporary
    // array, whose memory would be gone once this function returned.
    if (!py::isinstance<py::array>(object)) {
        throw py::type_error(std::string("expected ") + kAccepted + "; got " +
                             py::str(py::type::of(object).attr("__name__")).cast<std::string>());
    }
    const auto array = py::reinterpret_borrow<py::array>(object);
    const py::dtype type = array.dtype();
    const char kind = type.kind();
    const auto itemSize = static_cast<std::size_t>(type.itemsize());
    // Only an error names the type: the text costs more than a small count.
    const auto typeName = [&type] {
        return py::str(static_cast<const py::handle&>(type)).cast<std::string>();
    };
    // Bool, float and other kinds stop here. For integers the only reason left is the byte order,
    // so the message adds it just for kinds 'u' and 'i'.
    if ((kind != 'u' && kind != 'i') || !Native(type)) {
        throw py::type_error(std::string("expected ") + kAccepted + "; got dtype " + typeName() +
                             (kind == 'u' || kind == 'i' ? " in the other byte order" : ""));
    }
    TArrayPlan plan;
    TArrayView& view = plan.View;
    // The address of element (0, 0) in logical order. With the strides below, slices and reversed
    // arrays are walked in place: for a[::-1] this is the last row in memory and RowStride is
    // negative.
    view.Data = static_cast<const std::uint8_t*>(array.data());
    view.ItemSize = itemSize;
    if (array.ndim() == 2) {
        // Refused rather than ignored, so that a caller who passes a 2-D grey picture with alpha
        // options learns that it would be counted as labels.
        if (alpha || skipTransparent) {
            throw py::value_error("labels have no alpha: alpha and skip_transparent are for "
                                  "arrays of shape (H, W, 4)");
        }
        view.Height = static_cast<std::size_t>(array.shape(0));
        view.Width = static_cast<std::size_t>(array.shape(1));
        view.RowStride = array.strides(0);
        view.ColumnStride = array.strides(1);
        plan.Take.Form = TKeyForm::Label;
        plan.Kind = TTallyKind::Label;
        // The dtype's short text, such as "<i4" or "|u1". Colours and ColourObject build the dtype
        // again from it, and it is pickled with the tally, so it must stay something numpy can
        // parse.
        plan.LabelType = py::str(type.attr("str")).cast<std::string>();
        return plan;
    }
    if (array.ndim() != 3) {
        throw py::value_error(std::string("expected ") + kAccepted + "; got " +
                              std::to_string(array.ndim()) + " dimensions");
    }
    const auto channels = array.shape(2);
    // The first dtype check let any integer through, since labels may be signed or up to 64 bits.
    // Pixels are narrower: an int32 array of shape (H, W, 3) ends here.
    if (kind != 'u' || (itemSize != 1 && itemSize != 2)) {
        throw py::type_error(std::string("pixels are uint8 or uint16; got dtype ") + typeName() +
                             " with 3 dimensions (labels are 2-D)");
    }
    if (channels != 1 && channels != 3 && channels != 4) {
        throw py::value_error("pixels have 1, 3 or 4 channels (grey, RGB, RGBA); got " +
                              std::to_string(channels));
    }
    view.Height = static_cast<std::size_t>(array.shape(0));
    view.Width = static_cast<std::size_t>(array.shape(1));
    view.RowStride = array.strides(0);
    view.ColumnStride = array.strides(1);
    view.ChannelStride = array.strides(2);
    const bool wide = itemSize == 2;
    // The kind follows from alpha and the element width, not from the channel count: an RGBA array
    // counted without alpha gets the same kind as an RGB one, and a grey array with alpha gets an
    // RGBA kind.
    plan.Kind = alpha ? (wide ? TTallyKind::Rgba16 : TTallyKind::Rgba8)
                      : (wide ? TTallyKind::Rgb16 : TTallyKind::Rgb8);
    if (channels == 4) {
        plan.Take.Form = alpha ? (wide ? TKeyForm::Rgba16A : TKeyForm::Rgba8A)
                               : (wide ? TKeyForm::Rgba16 : TKeyForm::Rgba8);
        // Set for four channels only. For grey and RGB the request has no effect, as no pixel
        // there can have alpha 0.
        plan.Take.SkipTransparent = skipTransparent;
    } else {
        // No alpha channel: opaque, as the tool takes pictures of formats
        // that carry no transparency.
        plan.Take.Form = channels == 1 ? (wide ? TKeyForm::Grey16 : TKeyForm::Grey8)
                                       : (wide ? TKeyForm::Rgb16 : TKeyForm::Rgb8);
        // The reader yields keys without alpha bits for these forms, so full alpha is added after
        // the tally. An 8-bit key 0x102030 becomes 0xFF102030; a 16-bit key gets 0xFFFF in its top
        // 16 bits.
        if (alpha) plan.KeyOr = wide ? 0xFFFFull << 48 : 0xFFull << 24;
    }
    return plan;
}

// The plan is made with the GIL held, since it asks numpy for shape and dtype; the count runs
// without it. The object argument keeps the array's memory alive meanwhile, but does not stop
// another thread from writing to it.
TTally CountArray(const py::object& object, bool alpha, bool skipTransparent) {
    const TArrayPlan plan = PlanArray(object, alpha, skipTransparent);
    TTally tally;
    tally.Kind = plan.Kind;
    tally.LabelType = plan.LabelType;
    {
        py::gil_scoped_release released;
        tally.Entries = TallyArray(plan.View, plan.Take);
        // Setting the same bits in every key cannot make two keys equal, because none of them had
        // alpha bits before. Counts, first indices and order therefore stay valid.
        if (plan.KeyOr) {
            for (std::uint64_t& key : tally.Entries.Keys) key |= plan.KeyOr;
        }
        // Summed from the counts rather than taken as height times width: pixels left out for
        // alpha 0 must not be in the total.
        for (std::uint64_t count : tally.Entries.Counts) tally.Total += count;
    }
    return tally;
}

// The width of a row in the colours array and the length of a colour tuple. A label is a single
// value, hence 1.
int Channels(TTallyKind kind) {
    switch (kind) {
        case TTallyKind::Rgb8:
        case TTallyKind::Rgb16:
            return 3;
        case TTallyKind::Rgba8:
        case TTallyKind::Rgba16:
            return 4;
        case TTallyKind::Label:
            break;
    }
    return 1;
}

// The key's channels, red first; alpha last when there is one.
void Unpack(TTallyKind kind, std::uint64_t key, std::uint64_t* out) {
    // The channels sit in the key as the tally packed them, blue lowest. The Rgba8 key 0x80102030
    // gives 0x10, 0x20, 0x30 and then alpha 0x80. out needs room for four values when the kind has
    // alpha; otherwise out[3] is left untouched. Labels are not packed this way, and callers
    // handle them first.
    const bool wide = kind == TTallyKind::Rgb16 || kind == TTallyKind::Rgba16;
    const int bits = wide ? 16 : 8;
    const std::uint64_t mask = wide ? 0xFFFF : 0xFF;
    out[0] = key >> (2 * bits) & mask;
    out[1] = key >> bits & mask;
    out[2] = key & mask;
    if (Channels(kind) == 4) out[3] = key >> (3 * bits) & mask;
}

// Builds a new array at each call, so writing to the result does not change the tally. Row i
// belongs to Counts[i] and, when known, First[i].
py::array Colours(const TTally& tally) {
    const std::size_t n = tally.Entries.size();
    const auto& keys = tally.Entries.Keys;
    if (tally.Kind == TTallyKind::Label) {
        const py::dtype type(tally.LabelType);
        // Empty strides ask pybind11 for a contiguous array, which the plain byte offsets below
        // rely on.
        py::array out(type, std::vector<py::ssize_t>{static_cast<py::ssize_t>(n)}, std::vector<py::ssize_t>{});
        auto* bytes = static_cast<std::uint8_t*>(out.mutable_data());
        const auto size = static_cast<std::size_t>(type.itemsize());
        // Copies the low bytes of the 64-bit key, where a little-endian machine keeps the label.
        // The sign needs no care: int8 -2 was read as 0xFE, and that byte goes back unchanged. The
        // dtype must not be wider than 8 bytes, or the copy would read past the key; TallyOfState
        // checks this.
        for (std::size_t i = 0; i < n; ++i) std::memcpy(bytes + i * size, &keys[i], size);
        return out;
    }
    const int channels = Channels(tally.Kind);
    const auto shape = std::vector<py::ssize_t>{static_cast<py::ssize_t>(n), channels};
    std::uint64_t parts[4];
    if (tally.Kind == TTallyKind::Rgb16 || tally.Kind == TTallyKind::Rgba16) {
        py::array_t<std::uint16_t> out(shape);
        std::uint16_t* data = out.mutable_data();
        for (std::size_t i = 0; i < n; ++i) {
            Unpack(tally.Kind, keys[i], parts);
            for (int c = 0; c < channels; ++c) data[i * channels + c] = parts[c];
        }
        return out;
    }
    py::array_t<std::uint8_t> out(shape);
    std::uint8_t* data = out.mutable_data();
    for (std::size_t i = 0; i < n; ++i) {
        Unpack(tally.Kind, keys[i], parts);
        for (int c = 0; c < channels; ++c) data[i * channels + c] = parts[c];
    }
    return out;
}

// One entry as Python values: an int for a label, a tuple of ints for a colour. Used by
// most_common, where a numpy row could not serve as a dictionary key.
py::object ColourObject(const TTally& tally, std::size_t i) {
    const std::uint64_t key = tally.Entries.Keys[i];
    if (tally.Kind == TTallyKind::Label) {
        const auto size = py::dtype(tally.LabelType).itemsize();
        const bool isSigned = py::dtype(tally.LabelType).kind() == 'i';
        // Taken apart from the narrower sizes because the mask below would need a shift by 64
        // bits, which is undefined.
        if (size == 8) {
            return isSigned ? py::int_(static_cast<std::int64_t>(key)) : py::int_(key);
        }
        const std::uint64_t mask = (std::uint64_t{1} << (8 * size)) - 1;
        std::uint64_t value = key & mask;
        // Keys of narrow labels are zero-extended, so the sign has to be restored by hand. For
        // int8 the mask is 255: key 0xFE has its top bit set and gives 254 - 255 - 1 = -2, while
        // 0x7F stays 127.
        if (isSigned && (value >> (8 * size - 1))) {
            return py::int_(static_cast<std::int64_t>(value) - static_cast<std::int64_t>(mask) - 1);
        }
        return py::int_(value);
    }
    std::uint64_t parts[4];
    Unpack(tally.Kind, key, parts);
    py::tuple out(Channels(tally.Kind));
    for (int c = 0; c < Channels(tally.Kind); ++c) out[c] = py::int_(parts[c]);
    return out;
}

// Copies the values, so the array stays valid after the tally is gone and changes to it do not
// reach the tally.
template <class T>
py::array_t<T> ArrayOf(const std::vector<T>& values) {
    py::array_t<T> out(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), out.mutable_data());
    return out;
}

// The message names the file as the system gave it: decoded as file names
// are, so that a name that is no UTF-8 cannot make it fail.
py::object LoadErrorOf(const TFailure& failure) {
    // Makes the exception object and returns it without raising: a failed file is a result among
    // others, and the Python side decides what to do with it. The class is looked up in the
    // package at each call, which needs the GIL.
    return py::module_::import("tintora").attr("LoadError")(
        FileName(failure.Message), FileName(failure.File), failure.Status);
}

py::list FileNames(const std::vector<std::string>& files) {
    py::list out;
    for (const std::string& file : files) out.append(FileName(file));
    return out;
}

// The raw memory of the numbers, in the machine's byte order. VectorOf reads it back the same way,
// so a state is meant for machines of the same byte order.
template <class T>
py::bytes BytesOf(const std::vector<T>& values) {
    return py::bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

template <class T>
std::vector<T> VectorOf(const py::bytes& bytes) {
    const std::string text = bytes;
    // Whole elements only: 20 bytes of 64-bit values would leave 4 over and are refused. An empty
    // string is fine and gives an empty vector, as for First when it is not known.
    if (text.size() % sizeof(T) != 0) throw py::value_error("a Tally's state is cut short");
    std::vector<T> out(text.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// Must change whenever the tuple of StateOf changes its length, order or meaning, so that
// TallyOfState refuses old pickles instead of misreading them.
constexpr int kStateVersion = 1;

// The pickled form: thirteen items whose order TallyOfState reads back by index, so both must
// change together. File names go in as bytes, since they need not be UTF-8.
py::tuple StateOf(const TTally& t) {
    py::list failures;
    for (const TFailure& f : t.Failures) failures.append(py::make_tuple(py::bytes(f.File), f.Message, f.Status));
    py::list files;
    for (const std::string& f : t.Files) files.append(py::bytes(f));
    // Frames is None when unset, which is kept apart from a count of 0. First may be an empty byte
    // string, meaning that the first pixels are not known.
    return py::make_tuple(kStateVersion, static_cast<int>(t.Kind), t.LabelType,
                          BytesOf(t.Entries.Keys), BytesOf(t.Entries.Counts),
                          BytesOf(t.Entries.First), t.Total, t.Merged, files,
                          t.Frames ? py::object(py::int_(*t.Frames)) : py::none(), t.Pixels,
                          failures, t.Warnings);
}

// Rebuilds a tally from a pickle, whose content could be anything, so the rules that other code
// relies on are checked again: a known kind, integer labels, entry lists of matching lengths, keys
// within their range and a total equal to the sum of the counts. A broken rule raises ValueError.
TTally TallyOfState(const py::tuple& state) {
    // The length is tested first, so that an empty tuple gives this error and not an index error
    // from state[0].
    if (state.size() != 13 || state[0].cast<int>() != kStateVersion) {
        throw py::value_error("not the state of a Tally of this version");
    }
    TTally t;
    const int kind = state[1].cast<int>();
    // Relies on Label being the last value of TTallyKind: a kind added after it would be refused
    // here.
    if (kind < 0 || kind > static_cast<int>(TTallyKind::Label)) {
        throw py::value_error("a Tally's state names no kind of tally");
    }
    t.Kind = static_cast<TTallyKind>(kind);
    t.LabelType = state[2].cast<std::string>();
    if (t.Kind == TTallyKind::Label) {
        const py::dtype type(t.LabelType);
        // Eight bytes is the size of a key. Colours copies as many bytes as the dtype has out of
        // each key, so a wider type would read beyond it.
        if ((type.kind() != 'u' && type.kind() != 'i') || type.itemsize() > 8) {
            throw py::value_error("a Tally's labels are no integers");
        }
    }
    t.Entries.Keys = VectorOf<std::uint64_t>(state[3]);
    t.Entries.Counts = VectorOf<std::uint64_t>(state[4]);
    t.Entries.First = VectorOf<std::uint64_t>(state[5]);
    // The lists are walked together by one index elsewhere. First alone may be empty; a partly
    // filled one is refused.
    if (t.Entries.Counts.size() != t.Entries.Keys.size() ||
        (!t.Entries.First.empty() && t.Entries.First.size() != t.Entries.Keys.size())) {
        throw py::value_error("a Tally's state has entries of different lengths");
    }
    t.Total = state[6].cast<std::uint64_t>();
    t.Merged = state[7].cast<bool>();
    for (const py::handle f : state[8]) t.Files.push_back(f.cast<std::string>());
    if (!state[9].is_none()) t.Frames = state[9].cast<std::uint64_t>();
    t.Pixels = state[10].cast<std::uint64_t>();
    for (const py::handle f : state[11]) {
        const auto item = f.cast<py::tuple>();
        t.Failures.push_back(TFailure{item[0].cast<std::string>(), item[1].cast<std::string>(),
                                      item[2].cast<int>()});
    }
    t.Warnings = state[12].cast<std::vector<std::string>>();
    // The keys must fit their kind: a table of every 8-bit colour is
    // indexed by them when tallies merge.
    const int keyBits[] = {24, 32, 48, 64, 64};
    // Indexed by the numeric value of the kind, so the table must follow the order of TTallyKind.
    const int bits = keyBits[static_cast<int>(t.Kind)];
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < t.Entries.size(); ++i) {
        // For a 24-bit kind, 0x01000000 >> 24 is 1 and is refused; 0x00FFFFFF gives 0 and passes.
        // The test for 64 comes first because shifting a 64-bit value by 64 is undefined.
        if (bits < 64 && (t.Entries.Keys[i] >> bits) != 0) {
            throw py::value_error("a Tally's state holds a colour outside its kind");
        }
        // Without the overflow check a wrapped sum could match a wrong total: counts of 2^64 - 1
        // and 2 would add up to 1.
        if (__builtin_add_overflow(total, t.Entries.Counts[i], &total)) {
            throw py::value_error("a Tally's counts do not fit 64 bits");
        }
    }
    if (total != t.Total) throw py::value_error("a Tally's total is not the sum of its counts");
    return t;
}

// Turns the merge's own exceptions into ValueError. _merge calls it with the GIL released, so it
// must not touch Python objects; py::value_error only carries its text until pybind11 translates
// it.
TTally Merged(const std::vector<const TTally*>& tallies) {
    try {
        return MergeTallies(tallies);
    } catch (const ERangeError& e) {
        throw py::value_error(e.what());
    } catch (const EConvertError& e) {
        throw py::value_error(e.what());
    }
}

// Gathers the Python options for file counting. Threads, the number used within one picture, keeps
// its default of 2; it is separate from the thread count that _count_files takes.
TFileTake TakeOf(bool allFrames, bool alpha, bool skipTransparent, bool yes, bool strict) {
    TFileTake take;
    take.AllFrames = allFrames;
    take.Alpha = alpha;
    take.SkipTransparent = skipTransparent;
    take.Settings.AnswerYes = yes;
    take.Settings.Strict = strict;
    return take;
}

py::object ResultObject(TFileCount& count) {
    // Moves the tally out, so count must not be used again. Exactly one of the two members is set,
    // which is why Failure is read without a test.
    if (count.Tally) return py::cast(std::move(*count.Tally));
    return LoadErrorOf(*count.Failure);
}

// Takes either bytes, the path of a file of colours, or an iterable of integers, one per colour.
// Bytes must be tested first because they can be iterated too: b"ab" would otherwise allow the
// colours 97 and 98.
cli::TAllowedColours AllowedOf(const py::object& allowed) {
    cli::TAllowedColours colours;
    if (py::isinstance<py::bytes>(allowed)) {
        const std::string path = allowed.cast<std::string>();
        try {
            // Declared inside the try, so the GIL is taken back while the exception unwinds,
            // before a handler below runs. The handlers call PyErr_SetString and need it.
            py::gil_scoped_release released;
            colours = cli::ReadAllowedColours(path);
        } catch (const EInOutError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
            throw py::error_already_set();
        } catch (const EConvertError& e) {
            throw py::value_error(e.what());
        } catch (const EOutOfMemory& e) {
            PyErr_SetString(PyExc_MemoryError, e.what());
            throw py::error_already_set();
        }
        return colours;
    }
    // The cast raises for a value that is not an integer or does not fit 32 bits, so a negative
    // colour is an error and not a wrapped number.
    for (const py::handle colour : allowed) colours.Allow(colour.cast<std::uint32_t>());
    return colours;
}

py::list StrayList(const std::vector<cli::TStrayColour>& strays) {
    py::list out;
    for (const cli::TStrayColour& s : strays) {
        // Ten integers in a fixed order, with the colour split into red, green and blue first. The
        // Python side can tell them apart by position only.
        out.append(py::make_tuple(s.Colour >> 16 & 0xFF, s.Colour >> 8 & 0xFF, s.Colour & 0xFF,
                                  s.Count, s.X, s.Y, s.X0, s.Y0, s.X1, s.Y1));
    }
    return out;
}

}  // namespace

// The name must equal that of the built extension module, since Python derives the init function
// it looks for from it.
PYBIND11_MODULE(_tintora, m) {
    m.doc() = "The engine of tintora: see the package tintora for the documented functions.";

    // No constructor is bound: Python code gets a Tally from the functions below, from the static
    // method or from a pickle, so it cannot make one with mismatched entries.
    py::class_<TTally>(m, "Tally", R"doc(
The colours (or labels) of a picture or of a set, with their counts, in
order of first appearance in a row-by-row walk, as tintora-cli lists them.

Made by count(), count_file(), count_files(), merging (a + b, sum(tallies),
tintora.merge) and Tally.from_json(); pickles, so it travels between
processes.
)doc")
        .def_property_readonly("colours", &Colours, R"doc(
The distinct colours as an N x C numpy array, in order of first
appearance: C is 3 (red, green, blue) or 4 (alpha last, when alpha was told
apart), of uint8 or uint16 as counted; labels come as a 1-D array of their
own dtype.)doc")
        .def_property_readonly(
            "counts", [](const TTally& t) { return ArrayOf(t.Entries.Counts); },
            "The pixel count of each colour, uint64, in the order of colours.")
        .def_property_readonly(
            "first_index",
            [](const TTally& t) -> py::object {
                // An empty tally needs care, as its First is empty whether or not positions are
                // known. For an array without counted elements the answer is an empty array; for
                // an empty set or an all-frames tally it is None, as it is for a non-empty one
                // without positions.
                if (t.Entries.First.size() != t.Entries.size() || t.Entries.size() == 0) {
                    if (t.Entries.size() == 0 && !t.Merged && !t.Frames) {
                        return py::array_t<std::int64_t>(0);
                    }
                    return py::none();
                }
                py::array_t<std::int64_t> out(static_cast<py::ssize_t>(t.Entries.size()));
                std::copy(t.Entries.First.begin(), t.Entries.First.end(), out.mutable_data());
                return out;
            },
            R"doc(
The flat (row-major) index of each colour's first pixel, int64: y * width +
x. None where it is not known: a set of files, a tally of every frame, or
one counted with alpha or skip_transparent from a file.)doc")
        .def_property_readonly(
            "distinct", [](const TTally& t) { return t.Entries.size(); },
            "The number of distinct colours (or labels).")
        .def_property_readonly(
            "total", [](const TTally& t) { return t.Total; },
            "The pixels counted (the sum of counts).")
        .def_property_readonly(
            "files", [](const TTally& t) { return FileNames(t.Files); },
            "The files counted, in order: one for a file, none for an array.")
        .def_property_readonly(
            "merged", [](const TTally& t) { return t.Merged; },
            "Whether this is a set (merged): to_json() then writes \"files\".")
        .def_property_readonly(
            "frames", [](const TTally& t) -> py::object {
                return t.Frames ? py::object(py::int_(*t.Frames)) : py::none();
            },
            "The frames counted with frames=\"all\"; None otherwise.")
        .def_property_readonly(
            "errors",
            [](const TTally& t) {
                // New exception objects at each read, none of them raised.
                py::list out;
                for (const TFailure& f : t.Failures) out.append(LoadErrorOf(f));
                return out;
            },
            "The files of a set that could not be counted, as LoadError objects.")
        .def_property_readonly(
            "warnings", [](const TTally& t) { return FileNames(t.Warnings); },
            "Warnings of the loads, as tintora-cli writes them (a file cut short).")
        .def(
            "most_common",
            [](const TTally& t, std::optional<std::size_t> n) {
                // Sorts positions rather than entries, so the tally keeps its order. With counts
                // 5, 9, 5 the positions become 1, 0, 2, and n = 2 gives entries 1 and 0. An n
                // beyond the number of entries is cut to it.
                std::vector<std::size_t> order(t.Entries.size());
                std::iota(order.begin(), order.end(), 0);
                const std::size_t keep = std::min(n.value_or(order.size()), order.size());
                const auto more = [&t](std::size_t a, std::size_t b) {
                    return t.Entries.Counts[a] > t.Entries.Counts[b];
                };
                // Ties keep the order of first appearance, as --sort count.
                std::stable_sort(order.begin(), order.end(), more);
                py::list out;
                for (std::size_t i = 0; i < keep; ++i) {
                    out.append(py::make_tuple(ColourObject(t, order[i]),
                                              t.Entries.Counts[order[i]]));
                }
                return out;
            },
            py::arg("n") = py::none(), R"doc(
The n most frequent colours (all without n) as (colour, count) pairs, most
frequent first, ties in order of first appearance (tintora-cli --sort count).
A colour is a tuple of ints, a label an int.)doc")
        .def("__len__", [](const TTally& t) { return t.Entries.size(); })
        .def(
            "__add__",
            [](const TTally& a, const TTally& b) { return Merged({&a, &b}); },
            py::is_operator())
        .def(
            "__radd__",
            [](const TTally& a, const py::object& other) -> py::object {
                // sum() starts from 0.
                if (py::isinstance<py::int_>(other) && other.cast<long long>() == 0) {
                    // sum([a, b]) first asks for 0 + a, which int cannot do, and so arrives here;
                    // the result is then added to b by __add__. A sum thus merges once per tally,
                    // while _merge takes the whole list in one go.
                    return py::cast(Merged({&a}));
                }
                // Lets Python raise its usual TypeError for other left operands. The singleton is
                // borrowed so that its reference count stays balanced when the result is released.
                return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            },
            py::is_operator())
        .def(
            "__eq__",
            [](const TTally& a, const TTally& b) {
                // Order counts: the same colours with the same counts in another order are not
                // equal, nor is a tally with first indices equal to one without. Failures and
                // Warnings are not compared. As an operator, a comparison with another type gives
                // NotImplemented, so tally == 3 is False and no error.
                return a.Kind == b.Kind && a.LabelType == b.LabelType &&
                       a.Entries.Keys == b.Entries.Keys && a.Entries.Counts == b.Entries.Counts &&
                       a.Entries.First == b.Entries.First && a.Total == b.Total &&
                       a.Merged == b.Merged && a.Files == b.Files && a.Frames == b.Frames &&
                       a.Pixels == b.Pixels;
            },
            py::is_operator())
        .def("__repr__",
             [](const TTally& t) {
                 return "<tintora.Tally of " + std::to_string(t.Entries.size()) +
                        " distinct in " + std::to_string(t.Total) + " pixels" +
                        (t.Merged ? ", " + std::to_string(t.Files.size()) + " files" : "") + ">";
             })
        .def(
            "to_json",
            [](const TTally& t, std::optional<py::object> name) {
                std::string file;
                if (name) file = PathBytes(*name);
                try {
                    // The pointer tells no name from an empty one: None passes null and leaves the
                    // default to TallyJson, while "" is passed on as a name.
                    return TallyJson(t, name ? &file : nullptr);
                } catch (const EConvertError& e) {
                    throw py::value_error(e.what());
                }
            },
            py::arg("name") = py::none(), R"doc(
Exactly what `tintora-cli analyze --format json FILE` writes for one picture
(one object over several lines, ending in a newline), or what `analyze
--merge --format json` writes for a set. name stands for the file's name
(default: the file counted, "-" for an array). Only tallies of 8-bit
colours have this form; others raise ValueError.)doc")
        .def_static(
            "_from_json_text",
            [](const std::string& text, const std::string& source) {
                try {
                    // Both texts are already C++ strings, so parsing needs no Python object.
                    // Leaving the try block takes the GIL back before an error is translated.
                    py::gil_scoped_release released;
                    return TallyFromJson(text, source);
                } catch (const EConvertError& e) {
                    throw py::value_error(e.what());
                } catch (const ERangeError& e) {
                    throw py::value_error(e.what());
                } catch (const EInOutError& e) {
                    throw py::value_error(e.what());
                }
            })
        .def(py::pickle([](const TTally& t) { return StateOf(t); },
                        [](const py::tuple& state) { return TallyOfState(state); }));

    m.def("_count", &CountArray, py::arg("array"), py::kw_only(), py::arg("alpha") = false,
          py::arg("skip_transparent") = false);

    m.def(
        "_merge",
        [](const py::iterable& tallies) {
            // Holds a reference to each tally while the merge works on bare pointers: items from a
            // generator may have no other owner once the loop moves on.
            std::vector<py::object> kept;
            std::vector<const TTally*> pointers;
            for (const py::handle item : tallies) {
                if (!py::isinstance<TTally>(item)) {
                    throw py::type_error("merge takes Tally objects; got " +
                                         py::str(py::type::of(item).attr("__name__")).cast<std::string>());
                }
                kept.push_back(py::reinterpret_borrow<py::object>(item));
                pointers.push_back(&item.cast<const TTally&>());
            }
            // Declared after kept, so it is destroyed first: the GIL is back before kept drops its
            // references. The items were collected beforehand because iterating runs Python code.
            py::gil_scoped_release released;
            return Merged(pointers);
        },
        py::arg("tallies"));

    m.def(
        "_count_file",
        [](const py::object& name, const py::object& data, bool allFrames, bool alpha,
           bool skipTransparent, bool yes, bool strict) {
            const std::string path = PathBytes(name);
            const TFileTake take = TakeOf(allFrames, alpha, skipTransparent, yes, strict);
            TFileCount count;
            if (data.is_none()) {
                py::gil_scoped_release released;
                count = CountFile(path, nullptr, take);
            } else {
                // buffer and info are declared before the GIL is released and so outlive that
                // scope. They keep the memory exported during the count, which stops a bytearray
                // from being resized, and the view is given back with the GIL held.
                const py::buffer buffer = data.cast<py::buffer>();
                const py::buffer_info info = buffer.request();
                // The span below covers consecutive bytes. memoryview(data)[::2] over 10 bytes has
                // 5 elements, and without this test bytes 0 to 4 would be read instead of 0, 2, 4,
                // 6 and 8.
                if (!PyBuffer_IsContiguous(info.view(), 'C')) {
                    throw py::value_error("the bytes of a picture must be contiguous");
                }
                const std::span<const std::uint8_t> bytes(
                    static_cast<const std::uint8_t*>(info.ptr),
                    static_cast<std::size_t>(info.size * info.itemsize));
                py::gil_scoped_release released;
                count = CountFile(path, &bytes, take);
            }
            return ResultObject(count);
        });

    m.def("_count_files", [](const py::list& names, unsigned threads, bool merge, bool allFrames,
                             bool alpha, bool skipTransparent, bool yes, bool strict) {
        std::vector<std::string> paths;
        // Converted before the GIL is released, as os.fsencode is Python code. A name that cannot
        // be converted raises here, before a file is opened.
        for (const py::handle name : names) paths.push_back(PathBytes(name));
        const TFileTake take = TakeOf(allFrames, alpha, skipTransparent, yes, strict);
        std::vector<TFileCount> counts;
        std::optional<TTally> merged;
        {
            py::gil_scoped_release released;
            counts = CountFiles(paths, threads, take);
            if (merge) {
                try {
                    // Takes counts by reference and may change them. That is harmless here, since
                    // the list of single results is built only when no merge was asked for.
                    merged = MergeFileCounts(counts);
                } catch (const ERangeError& e) {
                    py::gil_scoped_acquire held;
                    throw py::value_error(e.what());
                }
            }
        }
        if (merged) {
            if (allFrames) {
                // With all frames asked for, a merged tally without a frame count reports 0 frames
                // rather than None, which stands for a count of first frames only.
                merged->Frames = merged->Frames.value_or(0);
            }
            return py::cast(std::move(*merged));
        }
        py::list out;
        // One item per path in the order given: a Tally, or a LoadError in the place of a file
        // that failed. One bad file does not raise and does not cost the others their results.
        for (TFileCount& count : counts) out.append(ResultObject(count));
        return py::object(out);
    });

    m.def("_check_array", [](const py::object& array, const py::object& allowed) {
        const TArrayPlan plan = PlanArray(array, false, false);
        // PlanArray also accepts labels and 16-bit pixels, which cannot be compared with 8-bit
        // colours. The form catches 2-D arrays and the item size catches uint16.
        if (plan.Take.Form == TKeyForm::Label || plan.View.ItemSize != 1) {
            throw py::type_error(
                "check takes uint8 pixels of shape (H, W, 1), (H, W, 3) or (H, W, 4)");
        }
        // Read while the GIL is held, since it may iterate a Python object; only plain C++ data is
        // used after the release.
        const cli::TAllowedColours colours = AllowedOf(allowed);
        std::vector<cli::TStrayColour> strays;
        {
            py::gil_scoped_release released;
            const TArrayView& v = plan.View;
            // A full copy of the picture, as FindStrayColours works on a pixmap. It needs memory
            // in proportion to height times width, unlike a walk over the array in place.
            TPixmap map(v.Height, TPixelRow(v.Width));
            const bool grey = plan.Take.Form == TKeyForm::Grey8;
            for (std::size_t y = 0; y < v.Height; ++y) {
                const std::uint8_t* p = v.Data + static_cast<std::ptrdiff_t>(y) * v.RowStride;
                TPixel* row = map[y].data();
                for (std::size_t x = 0; x < v.Width; ++x, p += v.ColumnStride) {
                    const std::uint32_t r = p[0];
                    // Grey has one channel, so its value stands for all three; reading a channel
                    // stride further would leave the pixel.
                    const std::uint32_t g = grey ? r : p[v.ChannelStride];
                    const std::uint32_t b = grey ? r : p[2 * v.ChannelStride];
                    // Alpha is always written as opaque and the array's own is not read, so fully
                    // transparent pixels are checked as well. Red 0x10, green 0x20 and blue 0x30
                    // give 0xFF102030.
                    row[x] = 0xFF000000u | r << 16 | g << 8 | b;
                }
            }
            strays = cli::FindStrayColours(map, colours);
        }
        return StrayList(strays);
    });

    m.def("_check_file", [](const py::object& name, const py::object& allowed, bool yes,
                            bool strict) -> py::object {
        const std::string path = PathBytes(name);
        // An unreadable list of colours raises here, before the picture is loaded. A failure of
        // the picture itself is returned further down instead.
        const cli::TAllowedColours colours = AllowedOf(allowed);
        load::TLoadSettings settings;
        settings.AnswerYes = yes;
        settings.Strict = strict;
        TFileStrays result;
        {
            py::gil_scoped_release released;
            result = CheckFile(path, colours, settings);
        }
        // The caller gets one of two shapes: a LoadError object, returned and not raised, or a
        // pair of the stray colours and the warnings. Warnings are dropped when the load failed.
        if (result.Failure) return LoadErrorOf(*result.Failure);
        py::list warnings;
        for (const std::string& warning : result.Warnings) warnings.append(warning);
        return py::object(py::make_tuple(StrayList(result.Strays), warnings));
    });
}
