// Reads the resources of the built module the way the host and the dialog
// manager find them (the module mapped as data, FindResourceEx in language
// 0x0809) and checks each against what it must hold:
//   - exactly three resources: "PIPL" 16000, dialog 102 and bitmap 112;
//   - the PE machine type, that of this build (0x14c x86, 0x8664 x64), and
//     the entry point property named for it (`wx86`, `8664`) alone;
//   - the property list, byte for byte (the x86 or the x64 one);
//   - dialog template 102: header, font and every control;
//   - bitmap 112: a 256 x 48 bottom-up 8-bit DIB with 256 colours, 13,352 bytes.
// Prints every difference; exit code 0 when there is none.
//
//   resource_check Kelvorin.8bf
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ExpectedPropertyList.h"
#include "tools/testhost/PropertyList.h"

namespace {

// The sublanguage sits above the low ten bits: 2 << 10 | 9 = 0x0809.
const WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);
int failures = 0;

// Records a difference and returns, so the remaining checks still run and one run lists them
// together; main turns the count into the exit code.
void fail(const std::string& what) {
    std::printf("FAIL %s\n", what.c_str());
    ++failures;
}

// Callers name T where the two sides differ in type, such as a short against an int, because
// deduction would fail there.
template <typename T>
void expectEqual(const std::string& what, const T& got, const T& expected) {
    if (!(got == expected)) {
        fail(what + ": got " + std::to_string(got) + ", expected " + std::to_string(expected));
    }
}

void expectStyle(const std::string& what, DWORD got, DWORD expected) {
    if (got != expected) {
        char text[64];
        std::snprintf(text, sizeof text, ": got 0x%08lX, expected 0x%08lX", got, expected);
        fail(what + text);
    }
}

void expectText(const std::string& what, const std::string& got, const std::string& expected) {
    if (got != expected) {
        fail(what + ": got \"" + got + "\", expected \"" + expected + "\"");
    }
}

// Returns a copy, which stays valid after the module is freed. A resource that is not found gives
// an empty vector, and the callers report that as a wrong size or a missing dialog.
std::vector<uint8_t> resourceBytes(HMODULE module, LPCSTR type, WORD id) {
    HRSRC resource = FindResourceExA(module, type, MAKEINTRESOURCEA(id), kLanguage);
    if (resource == nullptr) {
        return {};
    }
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    return std::vector<uint8_t>(data, data + SizeofResource(module, resource));
}

// A resource name is either a string pointer or a small number stored in the pointer itself. The
// test has to come first: reading number 102 as a string would access address 102.
std::string resourceName(LPCSTR name) {
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<uintptr_t>(name))
                                : std::string(name);
}

// Collects every resource as "type/name/language".
struct ResourceList {
    std::set<std::string> found;
    // The type and name being enumerated at the moment. The enumerations are nested and call back
    // before they return, so onLanguage finds both set by the outer callbacks.
    std::string type, name;

    static BOOL CALLBACK onLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR self) {
        auto* list = reinterpret_cast<ResourceList*>(self);
        char text[8];
        // Padded to four digits, so that 0x0809 becomes "0809" as in the expected set.
        std::snprintf(text, sizeof text, "%04x", language);
        list->found.insert(list->type + "/" + list->name + "/" + text);
        // TRUE asks for the next entry; FALSE would end the enumeration early.
        return TRUE;
    }
    static BOOL CALLBACK onName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR self) {
        reinterpret_cast<ResourceList*>(self)->name = resourceName(name);
        EnumResourceLanguagesA(module, type, name, onLanguage, self);
        return TRUE;
    }
    static BOOL CALLBACK onType(HMODULE module, LPSTR type, LONG_PTR self) {
        reinterpret_cast<ResourceList*>(self)->type = resourceName(type);
        EnumResourceNamesA(module, type, onName, self);
        return TRUE;
    }
};

void checkResourceSet(HMODULE module) {
    // Type 5 is RT_DIALOG and 2 is RT_BITMAP; "PIPL" is a type with a string name.
    const std::set<std::string> expected = {"PIPL/16000/0809", "5/102/0809", "2/112/0809"};
    ResourceList list;
    EnumResourceTypesA(module, ResourceList::onType, reinterpret_cast<LONG_PTR>(&list));
    const std::set<std::string>& found = list.found;
    // Compared in both directions: a resource stored in another language shows up once as
    // unexpected and once as missing.
    for (const std::string& r : found) {
        if (!expected.count(r))
            fail("unexpected resource " + r);
    }
    for (const std::string& r : expected) {
        if (!found.count(r))
            fail("missing resource " + r);
    }
}

// The module must be of this program's machine: a host loads modules of its
// own machine only.
#if defined(_WIN64)
const WORD kBuildMachine = IMAGE_FILE_MACHINE_AMD64;
#else
const WORD kBuildMachine = IMAGE_FILE_MACHINE_I386;
#endif

// The machine type in the module file's PE header; 0 when it has none.
WORD peMachine(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    IMAGE_DOS_HEADER dos{};
    DWORD signature = 0;
    IMAGE_FILE_HEADER header{};
    // The chain stops at the first step that fails, so a short file or a wrong signature gives 0.
    // e_lfanew leads to the PE signature, and the file header follows it directly, so no second
    // seek is needed.
    const bool ok =
        std::fread(&dos, sizeof dos, 1, file) == 1 && dos.e_magic == IMAGE_DOS_SIGNATURE &&
        std::fseek(file, dos.e_lfanew, SEEK_SET) == 0 &&
        std::fread(&signature, sizeof signature, 1, file) == 1 && signature == IMAGE_NT_SIGNATURE &&
        std::fread(&header, sizeof header, 1, file) == 1;
    std::fclose(file);
    return ok ? header.Machine : 0;
}

// The machine type is this build's, and the property list names the entry
// point for that machine and not for the other, as a host reads it.
void checkMachine(HMODULE module, WORD machine) {
    expectEqual<unsigned>("PE machine type", machine, kBuildMachine);
    // Without one of these two machines there is no own and other entry point to compare. The
    // mismatch is already recorded above, also for the 0 of an unreadable header.
    if (machine != IMAGE_FILE_MACHINE_I386 && machine != IMAGE_FILE_MACHINE_AMD64) {
        return;
    }
    const std::vector<uint8_t> bytes = resourceBytes(module, "PIPL", 16000);
    FilterProperties properties;
    std::string error;
    if (!parseFilterProperties(bytes.data(), bytes.size(), properties, error)) {
        fail(error);
        return;
    }
    const bool x64 = machine == IMAGE_FILE_MACHINE_AMD64;
    const HostMachine own = x64 ? HostMachine::x64 : HostMachine::x86;
    const HostMachine other = x64 ? HostMachine::x86 : HostMachine::x64;
    expectText(
        std::string("entry point for the module's machine (") + (x64 ? "8664" : "wx86") + ")",
        entryPointFor(properties, own), "PluginMain");
    // An empty string is expected here: the list must not offer an entry point for the machine the
    // module was not built for.
    expectText(std::string("entry point for the other machine (") + (x64 ? "wx86" : "8664") + ")",
               entryPointFor(properties, other), "");
}

void checkPropertyList(HMODULE module, WORD machine) {
    const std::vector<uint8_t> got = resourceBytes(module, "PIPL", 16000);
    const std::vector<uint8_t> expected =
        machine == IMAGE_FILE_MACHINE_AMD64 ? expectedPropertyListX64() : expectedPropertyList();
    expectEqual("PIPL size", got.size(), expected.size());
    // Stops at the shorter list, so a missing resource gives one size failure and no byte
    // failures.
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        if (got[i] != expected[i]) {
            char text[80];
            std::snprintf(text, sizeof text, "PIPL byte %zu: got %02x, expected %02x", i, got[i],
                          expected[i]);
            fail(text);
        }
    }
}

// Reads a dialog template word by word, failing (not reading on) past its end.
struct TemplateReader {
    // A reference, so the vector has to outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    // Stays set once a read has failed; later reads give 0, and the caller can check once at the
    // end.
    bool overrun = false;

    uint16_t word() {
        if (at + 2 > bytes.size()) {
            overrun = true;
            return 0;
        }
        // Low byte first: 09 08 reads as 0x0809.
        const uint16_t value = uint16_t(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return value;
    }
    uint32_t dword() {
        // The low word is read in a statement of its own, because the order in which the operands
        // of | are evaluated is not fixed. C0 00 C8 80 gives 0x00C0, then 0x80C8, together
        // 0x80C800C0.
        const uint32_t low = word();
        return low | uint32_t(word()) << 16;
    }
    // A string of UTF-16 units (ASCII here) up to its zero, or an ordinal
    // (0xFFFF then the number) given as "#number".
    std::string textOrOrdinal() {
        uint16_t unit = word();
        // FF FF 80 00 gives "#128".
        if (unit == 0xFFFF) {
            return "#" + std::to_string(word());
        }
        std::string text;
        // The closing zero is consumed too, which leaves the reader at the next field. A string
        // cut off by the end of the data also ends here, as word() then gives 0.
        for (; unit != 0 && !overrun; unit = word()) {
            text += unit < 0x80 ? char(unit) : '?';
        }
        return text;
    }
    // Rounds up to a multiple of four, counted from the start of the template: 38 becomes 40, and
    // 40 stays.
    void alignToDword() { at = (at + 3) & ~size_t(3); }
};

// What one dialog item must hold. The members are not in template order; there the style comes
// first and the id follows the size.
struct Control {
    unsigned id;
    const char* className;  // an ordinal for the predefined classes, as "#number"
    const char* text;
    short x, y, cx, cy;
    DWORD style;
};

const char* const kButton = "#128";
const char* const kEdit = "#129";
const char* const kStatic = "#130";
const char* const kScrollBar = "#132";
// The trackbar comes from the common controls and has no predefined ordinal, so the template names
// its class in full.
const char* const kTrackbar = "msctls_trackbar32";
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kSlider = kChild | TBS_AUTOTICKS | TBS_TOP | WS_TABSTOP;
const DWORD kLabel = kChild | SS_LEFT | WS_GROUP;
const DWORD kValue = kChild | ES_NUMBER | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// In template order, which is also the tab order; items are compared by index, so one inserted
// control shifts all comparisons after it. The 18 rows must match the count used in checkDialog.
// Id 0xFFFF is -1 in a word, for controls that are not addressed by id.
const Control kControls[] = {
    {1, kButton, "OK", 280, 175, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {2, kButton, "Cancel", 280, 195, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {1000, kStatic, "", 10, 15, 128, 118, kChild | SS_BITMAP},
    {0xFFFF, kButton, "Preview", 5, 5, 150, 145, kChild | BS_GROUPBOX},
    {0xFFFF, kButton, "Parameters", 160, 5, 170, 105, kChild | BS_GROUPBOX},
    {1001, kTrackbar, "Slider1", 165, 25, 135, 20, kSlider},
    {0xFFFF, kStatic, "Light", 171, 15, 35, 10, kLabel},
    {1005, kEdit, "", 305, 30, 20, 12, kValue},
    {1002, kTrackbar, "Slider1", 165, 55, 135, 20, kSlider},
    {0xFFFF, kStatic, "Dark", 171, 45, 35, 10, kLabel},
    {1006, kEdit, "", 305, 60, 20, 12, kValue},
    {0xFFFF, kStatic, "#112", 157, 118, 173, 32, kChild | SS_BITMAP | SS_SUNKEN | WS_BORDER},
    {1007, kEdit, "", 10, 165, 260, 40,
     kChild | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | ES_WANTRETURN | WS_VSCROLL | WS_BORDER |
         WS_TABSTOP},
    {0xFFFF, kButton, "Legal Blurb", 5, 155, 270, 55, kChild | BS_GROUPBOX},
    {1008, kScrollBar, "", 10, 135, 130, 10, kChild | SBS_HORZ},
    {1009, kScrollBar, "", 140, 15, 10, 120, kChild | SBS_VERT},
    {1003, kTrackbar, "Slider1", 165, 85, 135, 20, kSlider},
    {0xFFFF, kStatic, "Method", 171, 75, 35, 10, kLabel},
};

void checkDialog(HMODULE module) {
    const std::vector<uint8_t> bytes = resourceBytes(module, MAKEINTRESOURCEA(5), 102);
    if (bytes.empty()) {
        fail("dialog 102 not found");
        return;
    }
    // The fields have no names or offsets in the data, so the order of the reads below is the
    // layout itself: leaving one out would misplace all that follow.
    TemplateReader r{bytes};
    const DWORD style = r.dword();
    // An extended template starts with the words 1 and 0xFFFF, which read as this value. Its
    // fields are laid out differently, so nothing after it could be compared.
    if (style == 0xFFFF0001u) {
        fail("dialog 102 is an extended template");
        return;
    }
    expectStyle("dialog style", style, 0x80C800C0u);
    // The same value again, spelled out in flags: a failure of one check alone would mean that the
    // number and the flags disagree.
    expectStyle("dialog style", style,
                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    expectStyle("dialog extended style", r.dword(), 0);
    const unsigned count = r.word();
    expectEqual<unsigned>("dialog item count", count, 18);
    // Positions and sizes are signed words; without the cast to short, -1 would read as 65535.
    expectEqual<int>("dialog x", short(r.word()), 0);
    expectEqual<int>("dialog y", short(r.word()), 0);
    expectEqual<int>("dialog cx", short(r.word()), 333);
    expectEqual<int>("dialog cy", short(r.word()), 215);
    expectText("dialog menu", r.textOrOrdinal(), "");
    expectText("dialog class", r.textOrOrdinal(), "");
    expectText("dialog title", r.textOrOrdinal(), "Morvane - version alpha 0.12");
    // Size and face name are present only because the style has DS_SETFONT.
    expectEqual<unsigned>("dialog font size", r.word(), 8);
    expectText("dialog font", r.textOrOrdinal(), "MS Sans Serif");
    // Bounded by the template's own count, by the rows of kControls and by the end of the data, so
    // a wrong count neither reads past the table nor prints failures for items that are not there.
    for (unsigned i = 0; i < count && i < 18 && !r.overrun; ++i) {
        const Control& c = kControls[i];
        const std::string name = "control " + std::to_string(i + 1) + " (" + c.text + ")";
        // Items start on four-byte boundaries, while the texts before them may end on any even
        // offset.
        r.alignToDword();
        expectStyle(name + " style", r.dword(), c.style);
        expectStyle(name + " extended style", r.dword(), 0);
        expectEqual<int>(name + " x", short(r.word()), c.x);
        expectEqual<int>(name + " y", short(r.word()), c.y);
        expectEqual<int>(name + " cx", short(r.word()), c.cx);
        expectEqual<int>(name + " cy", short(r.word()), c.cy);
        expectEqual<unsigned>(name + " id", r.word(), c.id);
        expectText(name + " class", r.textOrOrdinal(), c.className);
        expectText(name + " text", r.textOrOrdinal(), c.text);
        // A zero word means that no creation data follows, so the next item begins after the
        // alignment.
        expectEqual<unsigned>(name + " creation data", r.word(), 0);
    }
    // Tested first, because the position means nothing after a failed read. Without an overrun it
    // is at most the size, so the subtraction below cannot wrap.
    if (r.overrun) {
        fail("dialog 102 ends inside its items");
    } else if (r.at != bytes.size()) {
        fail("dialog 102 has " + std::to_string(bytes.size() - r.at) + " bytes after its items");
    }
}

void checkBitmap(HMODULE module) {
    const std::vector<uint8_t> bytes = resourceBytes(module, MAKEINTRESOURCEA(2), 112);
    // A bitmap resource has no file header: 40 bytes of info header, 256 * 4 = 1024 of colours and
    // 256 * 48 = 12288 of pixels make 13352.
    expectEqual<size_t>("bitmap 112 size", bytes.size(), 13352);
    if (bytes.size() < sizeof(BITMAPINFOHEADER)) {
        return;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes.data(), sizeof header);
    expectEqual<DWORD>("bitmap header size", header.biSize, 40);
    expectEqual<LONG>("bitmap width", header.biWidth, 256);
    expectEqual<LONG>("bitmap height (positive: bottom-up)", header.biHeight, 48);
    expectEqual<WORD>("bitmap planes", header.biPlanes, 1);
    expectEqual<WORD>("bitmap bits per pixel", header.biBitCount, 8);
    expectEqual<DWORD>("bitmap compression", header.biCompression, BI_RGB);
    // 0 stands for the full palette, which is 256 colours at 8 bits per pixel.
    if (header.biClrUsed != 0 && header.biClrUsed != 256) {
        fail("bitmap colour table is not 256 entries: " + std::to_string(header.biClrUsed));
    }
    // 0 is allowed for uncompressed bitmaps. A row of 256 bytes is already a multiple of four, so
    // there is no padding to add to 12288.
    if (header.biSizeImage != 0 && header.biSizeImage != 12288) {
        fail("bitmap image size " + std::to_string(header.biSizeImage));
    }
    // The pixels are taken from offset 1064 to the end, which holds only for the exact size; with
    // fewer bytes the range could start past its end.
    if (bytes.size() != 13352) {
        return;
    }
    // A banner, not a blank block: the picture uses a good part of its palette.
    std::set<uint8_t> indices(bytes.begin() + 40 + 1024, bytes.end());
    if (indices.size() < 64) {
        fail("bitmap uses only " + std::to_string(indices.size()) + " colours");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: resource_check MODULE\n");
        return 2;
    }
    // Mapped as data, the module runs no start-up code, and one built for another machine opens as
    // well, so that checkMachine can report it.
    HMODULE module = LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        std::fprintf(stderr, "resource_check: cannot open %s (%lu)\n", argv[1], GetLastError());
        return 2;
    }
    const WORD machine = peMachine(argv[1]);
    checkResourceSet(module);
    checkMachine(module, machine);
    checkPropertyList(module, machine);
    checkDialog(module);
    checkBitmap(module);
    FreeLibrary(module);
    // Exit code 2 is kept for a wrong call or a module that does not open; differences give 1.
    std::printf("%s: %d difference(s)\n", argv[1], failures);
    return failures == 0 ? 0 : 1;
}
