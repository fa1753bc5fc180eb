// Host tool run at build time for the Windows build: writes the resource script part that comes
// from the same sources as the embedded resources: the string tables (every language at its
// offset), the dialog templates as DIALOGEX, and the version information.
// Usage: krm_make_windows_resources OUT.rc VERSION.txt STRINGS.txt...
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "resources/DialogTemplate.h"
#include "resources/tools/WriteWhole.h"

namespace {

// The updater's dialogs and the demo's device panel.
constexpr int kDialogIds[] = {100, 200, 201, 202, 300};

// A drop-down list's height in a resource is the field's and its open list's together; the
// template gives the field's.
constexpr int kDropDownListUnits = 96;

// The whole of `text` as a number; none when it is not one or out of range.
std::optional<int> Number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A resource script string: a double quote is written twice; the strings files' other escapes
// (\r, \n, \\) are the resource compiler's own.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '"') {
            out += "\"\"";
            ++at;
        } else if (text[at] == '"') {
            out += "\"\"";
        } else {
            out += text[at];
        }
    }
    return out + "\"";
}

// One "ID "text"" line of a strings file, the offset added; false for comments, the offset line
// and blank lines.
bool StringEntry(const std::string& line, int offset, std::string* entry) {
    const size_t space = line.find(' ');
    if (line.empty() || line[0] < '0' || line[0] > '9' || space == std::string::npos ||
        line.size() < space + 3 || line[space + 1] != '"' || line.back() != '"') {
        return false;
    }
    const std::optional<int> id = Number(std::string_view(line).substr(0, space));
    if (!id) {
        return false;
    }
    const std::string escaped = line.substr(space + 2, line.size() - space - 3);
    *entry = "    " + std::to_string(*id + offset) + ", " + Quoted(escaped);
    return true;
}

bool WriteStrings(const char* path, std::ostream& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::vector<std::string> lines;
    int offset = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("offset ", 0) == 0) {
            offset = Number(std::string_view(line).substr(7)).value_or(-1);
        } else {
            lines.push_back(line);
        }
    }
    if (offset < 0) {
        std::fprintf(stderr, "%s declares no offset\n", path);
        return false;
    }
    out << "STRINGTABLE\nBEGIN\n";
    std::string entry;
    for (const std::string& line : lines) {
        if (StringEntry(line, offset, &entry)) {
            out << entry << "\n";
        }
    }
    out << "END\n\n";
    return true;
}

std::string Flag(uint32_t style, uint32_t bit, const char* name) {
    return (style & bit) != 0 ? std::string(" | ") + name : std::string();
}

std::string ControlClass(krm::ControlKind kind) {
    switch (kind) {
        case krm::ControlKind::kPushButton:
        case krm::ControlKind::kRadioButton:
        case krm::ControlKind::kCheckBox:
        case krm::ControlKind::kGroupBox:
            return "\"Button\"";
        case krm::ControlKind::kProgressBar:
            return "\"msctls_progress32\"";
        case krm::ControlKind::kTextView:
            return "\"RichEdit20W\"";
        case krm::ControlKind::kEdit:
            return "\"Edit\"";
        case krm::ControlKind::kComboBox:
            return "\"ComboBox\"";
        case krm::ControlKind::kStaticText:
        case krm::ControlKind::kStaticIcon:
            break;
    }
    return "\"Static\"";
}

std::string KindStyle(const krm::ControlTemplate& control) {
    using namespace krm::ControlStyle;
    switch (control.kind) {
        case krm::ControlKind::kPushButton:
            return (control.style & kDefaultButton) != 0 ? "BS_DEFPUSHBUTTON" : "BS_PUSHBUTTON";
        case krm::ControlKind::kRadioButton:
            return "BS_AUTORADIOBUTTON";
        case krm::ControlKind::kProgressBar:
            return "0" + Flag(control.style, kSmooth, "PBS_SMOOTH");
        case krm::ControlKind::kTextView:
            return "ES_MULTILINE" + Flag(control.style, kReadOnly, "ES_READONLY");
        case krm::ControlKind::kEdit:
            return "ES_LEFT | ES_AUTOHSCROLL" + Flag(control.style, kReadOnly, "ES_READONLY");
        case krm::ControlKind::kCheckBox:
            return "BS_AUTOCHECKBOX";
        case krm::ControlKind::kComboBox:
            return "CBS_DROPDOWNLIST";
        case krm::ControlKind::kGroupBox:
            return "BS_GROUPBOX";
        case krm::ControlKind::kStaticIcon:
            return "SS_ICON";
        case krm::ControlKind::kStaticText:
            break;
    }
    return std::string((control.style & kCentered) != 0 ? "SS_CENTER" : "SS_LEFT") +
           Flag(control.style, kNoPrefix, "SS_NOPREFIX") +
           Flag(control.style, kSunkenEdge, "SS_SUNKEN");
}

std::string ControlLine(const krm::ControlTemplate& control) {
    using namespace krm::ControlStyle;
    const uint32_t style = control.style;
    std::string styles = KindStyle(control) + Flag(style, kDisabled, "WS_DISABLED") +
                         Flag(style, kTabStop, "WS_TABSTOP") + Flag(style, kGroup, "WS_GROUP") +
                         Flag(style, kBorder, "WS_BORDER") +
                         Flag(style, kVerticalScroll, "WS_VSCROLL");
    // A resource control is visible unless it says otherwise.
    const char* visibility = (style & kHidden) == 0 ? " | WS_VISIBLE" : " | NOT WS_VISIBLE";
    const std::string text = control.kind == krm::ControlKind::kStaticIcon
                                 ? std::to_string(control.iconId)
                                 : Quoted(control.text);
    const int height =
        control.cy + (control.kind == krm::ControlKind::kComboBox ? kDropDownListUnits : 0);
    std::ostringstream line;
    line << "    CONTROL " << text << ", " << control.id << ", " << ControlClass(control.kind)
         << ", " << styles << " | WS_CHILD" << visibility << ", " << control.x << ", " << control.y
         << ", " << control.cx << ", " << height << "\n";
    return line.str();
}

void WriteDialog(const krm::DialogTemplate& dialog, std::ostream& out) {
    using namespace krm::DialogStyle;
    const uint32_t style = dialog.style;
    out << dialog.id << " DIALOGEX 0, 0, " << dialog.cx << ", " << dialog.cy << "\n"
        << "STYLE DS_SHELLFONT | WS_POPUP" << Flag(style, kCaption, "WS_CAPTION")
        << Flag(style, kSystemMenu, "WS_SYSMENU") << Flag(style, kModalFrame, "DS_MODALFRAME")
        << Flag(style, kVisible, "WS_VISIBLE") << "\n";
    if ((style & kAppWindow) != 0) {
        out << "EXSTYLE WS_EX_APPWINDOW\n";
    }
    out << "CAPTION " << Quoted(dialog.caption) << "\n"
        << "FONT " << dialog.pointSize << ", " << Quoted(dialog.fontFace) << ", 0, 0, 0x1\n"
        << "BEGIN\n";
    for (const krm::ControlTemplate& control : dialog.controls) {
        out << ControlLine(control);
    }
    out << "END\n\n";
}

// The four numbers of a "1.0.4.0"-style version, comma separated as VERSIONINFO takes them.
std::string VersionNumbers(const std::string& dotted) {
    std::string numbers = dotted;
    for (char& c : numbers) {
        if (c == '.') {
            c = ',';
        }
    }
    return numbers;
}

// version.txt holds "path=value" lines; "\=A.B.C.D A.B.C.D" gives the fixed file and product
// versions, "\StringFileInfo\LANGCP\Name=value" the strings.
bool WriteVersion(const char* path, std::ostream& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    std::string fixed;
    std::string block;
    std::vector<std::string> values;
    const std::string stringsPrefix = "\\StringFileInfo\\";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("\\=", 0) == 0) {
            fixed = line.substr(2, line.find(' ') - 2);
        } else if (line.rfind(stringsPrefix, 0) == 0) {
            const size_t slash = line.find('\\', stringsPrefix.size());
            const size_t equals = line.find('=', slash);
            if (slash == std::string::npos || equals == std::string::npos) {
                continue;
            }
            block = line.substr(stringsPrefix.size(), slash - stringsPrefix.size());
            values.push_back("            VALUE " +
                             Quoted(line.substr(slash + 1, equals - slash - 1)) + ", " +
                             Quoted(line.substr(equals + 1)) + "\n");
        }
    }
    if (fixed.empty() || block.size() != 8) {
        std::fprintf(stderr, "%s has no version or no string block\n", path);
        return false;
    }
    out << "1 VERSIONINFO\nFILEVERSION " << VersionNumbers(fixed) << "\nPRODUCTVERSION "
        << VersionNumbers(fixed) << "\nFILEOS VOS_NT_WINDOWS32\nFILETYPE VFT_APP\nBEGIN\n"
        << "    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"" << block
        << "\"\n        BEGIN\n";
    for (const std::string& value : values) {
        out << value;
    }
    out << "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n"
        << "        VALUE \"Translation\", 0x" << block.substr(0, 4) << ", 0x" << block.substr(4)
        << "\n    END\nEND\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT.rc VERSION.txt STRINGS.txt...\n", argv[0]);
        return 2;
    }
    std::ostringstream script;
    script << "// Generated by krm_make_windows_resources; do not edit.\n"
           << "#pragma code_page(65001)\n#include <windows.h>\n#include <commctrl.h>\n\n";
    for (int arg = 3; arg < argc; ++arg) {
        if (!WriteStrings(argv[arg], script)) {
            return 1;
        }
    }
    for (const int id : kDialogIds) {
        WriteDialog(*krm::FindDialogTemplate(id), script);
    }
    if (!WriteVersion(argv[2], script)) {
        return 1;
    }
    const std::string text = script.str();
    return krm::WriteWhole(argv[1], text.data(), text.size()) ? 0 : 1;
}
