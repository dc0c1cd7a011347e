// Writes a program's manual page and bash completion from the host's table of
// options, so that they say what --help says.
//   make_docs manual TEMPLATE OUT NAME SUMMARY VERSION [--takes-xms] [--has-sound]
//   make_docs completion OUT NAME [--takes-xms] [--has-sound]
// The manual's template is roff with the program's own sections; the lines
// @SYNOPSIS@, @OPTIONS@ and @EXIT_STATUS@ become the sections made here,
// @WINDOW_KEYS@ the window's keys, and @VERSION@ anywhere the version.
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/options.h"
#include "host/core/viewer_keys.h"

namespace {

// Text for roff: backslashes and hyphens escaped, `code` in bold.
std::string roff(std::string_view text) {
    // Backquotes work in pairs: the first opens bold, the next goes back to roman, so a quoted --x
    // comes out as \fB\-\-x\fR and the quotes themselves vanish.
    std::string out;
    bool code = false;
    for (char c : text) {
        if (c == '`') {
            out += code ? "\\fR" : "\\fB";
            code = !code;
        } else if (c == '\\') {
            // A bare backslash would start a roff escape; \e prints one.
            out += "\\e";
        } else if (c == '-') {
            // roff may typeset a plain hyphen as a typographic one; \- stays the minus sign that
            // option names are typed with.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

std::string synopsis_section(const char* name) {
    return std::string(".SH SYNOPSIS\n.B ") + name + "\n[\\fIOPTION\\fR]... [\\fIDOS ARGUMENT\\fR]...\n";
}

std::string options_section(const host::ProgramInfo& info) {
    std::string t =
        ".SH OPTIONS\nOptions of the host begin with \\fB\\-\\-\\fR and may take their value after\n"
        "\\fB=\\fR. Every other argument is part of the DOS command line the program sees,\n"
        "joined by single spaces after one leading space, at most 126 characters;\n"
        "after \\fB\\-\\-\\fR every argument is.\n";
    // The entries come out in the order options_of gives them, the same list completion_script
    // walks.
    for (const host::OptionEntry* o : host::options_of(info)) {
        t.append(".TP\n.B ").append(roff(o->name));
        // An option without a value has an empty value text, and its tag line then ends after the
        // name. Otherwise the name is bold from .B, and \fI turns the rest of the line italic.
        if (!o->value.empty()) t.append(" \\fI").append(roff(o->value)).append("\\fR");
        t.append("\n").append(roff(o->meaning)).append("\n");
    }
    return t;
}

// A list of tagged paragraphs, one an item, each meaning a sentence.
std::string tagged_items(std::span<const host::DocumentedItem> items, const host::ProgramInfo& info) {
    std::string t;
    for (const host::DocumentedItem& item : items) {
        std::string meaning = roff(host::item_meaning(item, info));
        if (meaning.empty()) continue;  // a row for a program with sound
        // This looks at text already escaped: a meaning that opens with quoted code begins with a
        // backslash by now and keeps its case. The full stop is added below, so the table's
        // meanings come without one.
        if (!meaning.empty() && meaning[0] >= 'a' && meaning[0] <= 'z')
            meaning[0] = static_cast<char>(meaning[0] - 'a' + 'A');
        t += ".TP\n.B " + roff(item.name) + "\n" + meaning + ".\n";
    }
    return t;
}

std::string exit_status_section(const host::ProgramInfo& info) {
    return ".SH EXIT STATUS\n" + tagged_items(host::exit_statuses(), info);
}

// Each search starts again at the beginning of the line, and the loop ends only when the name is
// gone, so the value must not contain the name.
void replace_all(std::string& line, std::string_view name, std::string_view value) {
    for (std::size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, name.size(), value);
}

// Builds the whole page in memory before the output is opened, so an unreadable template leaves an
// existing output file as it was. The return value is the program's exit status.
int write_manual(const std::string& template_file, const std::string& out_file, const host::ProgramInfo& info,
                 const std::string& version) {
    std::ifstream in(template_file);
    if (!in) {
        std::fprintf(stderr, "make_docs: cannot read %s\n", template_file.c_str());
        return 1;
    }
    std::string page;
    for (std::string line; std::getline(in, line);) {
        // A section marker counts only when it is the entire line; with so much as a trailing
        // space it is copied as ordinary text.
        if (line == "@SYNOPSIS@") page += synopsis_section(info.name);
        else if (line == "@OPTIONS@") page += options_section(info);
        else if (line == "@EXIT_STATUS@") page += exit_status_section(info);
        else if (line == "@WINDOW_KEYS@") page += tagged_items(host::documented_window_keys(), info);
        else {
            // Version and summary go in as given, without passing through roff(), so any escaping
            // is up to the caller.
            replace_all(line, "@VERSION@", version);
            replace_all(line, "@SUMMARY@", info.summary);
            page += line + "\n";
        }
    }
    std::ofstream out(out_file);
    out << page;
    // Closing flushes what is still buffered, so a failed last write shows only after it. The
    // stream keeps its error state, and the one test below covers opening, writing and closing.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_docs: cannot write %s\n", out_file.c_str());
        return 1;
    }
    return 0;
}

// Sorts the options by the kind of value they take and writes a shell function with one case arm
// per kind, chosen by the word before the cursor.
std::string completion_script(const host::ProgramInfo& info) {
    const std::string fn = std::string("_") + info.name;
    // folders, files and free_values are case patterns joined by |, as in --a|--b; names is a word
    // list separated by spaces; choices holds finished arms, one an option, since each has its own
    // words.
    std::string names, folders, files, choices, free_values;
    for (const host::OptionEntry* o : host::options_of(info)) {
        names.append(names.empty() ? "" : " ").append(o->name);
        const std::string n(o->name);
        switch (o->kind) {
        case host::ValueKind::none: break;
        case host::ValueKind::folder: folders += (folders.empty() ? "" : "|") + n; break;
        case host::ValueKind::file: files += (files.empty() ? "" : "|") + n; break;
        case host::ValueKind::choice:
            choices += "        " + n + ") COMPREPLY=($(compgen -W \"" + std::string(o->choices) +
                       "\" -- \"$cur\")); return ;;\n";
            break;
        default: free_values += (free_values.empty() ? "" : "|") + n; break;
        }
    }
    std::string s = "# bash completion for " + std::string(info.name) + ", made from its table of options.\n";
    s += fn + "() {\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    // Emptied first, so that an arm which merely returns offers nothing.
    s += "    COMPREPLY=()\n";
    // --opt=value: bash splits the word at "=" (COMP_WORDBREAKS), so "=" is
    // a word of its own, the option before it and the value after it.
    s += "    if [[ $cur == = ]]; then cur=\n";
    // For --opt=val the words are --opt, = and val: the previous word is =, so the option is two
    // back. The -ge 2 test keeps the index from going below 0.
    s += "    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then prev=${COMP_WORDS[COMP_CWORD-2]}\n";
    s += "    fi\n";
    s += "    case $prev in\n";
    // With no such option the arm is left out, as an empty pattern would be a syntax error in the
    // script.
    if (!folders.empty())
        s += "        " + folders +
             ") compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\")); return ;;\n";
    if (!files.empty())
        s += "        " + files +
             ") compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    s += choices;
    // These values can't be guessed. Returning here also keeps a value that starts with a hyphen
    // from being completed as an option name below.
    if (!free_values.empty()) s += "        " + free_values + ") return ;;\n";
    s += "    esac\n";
    s += "    # Other words are the DOS command line: nothing to offer there.\n";
    s += "    if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"" + names + "\" -- \"$cur\")); fi\n";
    s += "}\n";
    s += "complete -F " + fn + " " + info.name + "\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool takes_xms = false, has_sound = false;
    // Flags are taken only from the end, in either order; one placed earlier stays among the
    // positional arguments and upsets their count. "completion OUT NAME --has-sound" leaves three.
    while (!args.empty() && (args.back() == "--takes-xms" || args.back() == "--has-sound")) {
        (args.back() == "--takes-xms" ? takes_xms : has_sound) = true;
        args.pop_back();
    }
    const std::size_t n = args.size();
    if (n == 6 && args[0] == "manual") {
        // info.name points into args, which must stay unchanged while info is in use.
        const host::ProgramInfo info{args[3].c_str(), args[4].c_str(), takes_xms, has_sound};
        return write_manual(args[1], args[2], info, args[5]);
    }
    if (n == 3 && args[0] == "completion") {
        // The summary is empty because completion_script does not read it.
        const host::ProgramInfo info{args[2].c_str(), "", takes_xms, has_sound};
        std::ofstream out(args[1]);
        out << completion_script(info);
        out.close();
        if (out) return 0;
        std::fprintf(stderr, "make_docs: cannot write %s\n", args[1].c_str());
        return 1;
    }
    // Exit status 2 means a wrong command line, 1 a file that could not be read or written.
    std::fprintf(stderr,
                 "usage: make_docs manual TEMPLATE OUT NAME SUMMARY VERSION [--takes-xms] [--has-sound]\n"
                 "       make_docs completion OUT NAME [--takes-xms] [--has-sound]\n");
    return 2;
}
