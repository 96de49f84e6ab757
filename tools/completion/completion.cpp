#include "tools/completion/completion.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "frames/field_text.h"
#include "frames/fields.h"
#include "platform/line_settings.h"
#include "platform/linux/port_names.h"
#include "tools/cli/help.h"
#include "tools/cli/profile_argument.h"

namespace completion {

namespace {

// A description beside its name on one line of a terminal.
constexpr std::size_t kLongestHelp = 70;

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// What the help names the value, bare: "PORT" (of "PORT..."), "MS", "KIND" (of "[=KIND]").
std::string ValueName(const CLI::Option& option) {
  std::string name = option.get_option_text();
  if (name.empty()) name = option.get_type_name();
  name = name.substr(0, name.find(':'));  // "MS:UINT in [0 - 60000]"
  std::erase_if(name, [](char c) { return c == '[' || c == ']' || c == '=' || c == ' ' || c == '.'; });
  return name;
}

// The values a CLI::IsMember check allows, as its description lists them: "{silent,garbage}".
std::vector<std::string> MemberWords(const CLI::Option& option) {
  auto& checked = const_cast<CLI::Option&>(option);  // CLI11 hands out its validators non-const only
  for (int i = 0;; ++i) {
    std::string description;
    try {
      description = checked.get_validator(i)->get_description();
    } catch (const CLI::OptionNotFound&) {
      return {};
    }
    if (description.size() > 2 && description.front() == '{' && description.back() == '}') {
      return Split(description.substr(1, description.size() - 2), ",");
    }
  }
}

std::vector<std::string> BaudRates() {
  std::vector<std::string> words;
  for (const frames::CodeRow& row : frames::kMcuBaudRate.Rows()) words.emplace_back(row.value);
  std::ranges::sort(words, {}, [](const std::string& w) { return std::stoul(w); });
  return words;
}

Values KindOfValueName(const std::string& name, bool portsAreNames) {
  if (name == "PORT" && portsAreNames) return Values::kPort;
  if (name == "FILE") return Values::kFile;
  if (name == "DIR") return Values::kDirectory;
  return Values::kAny;
}

Option OptionOf(const CLI::Option& o, bool portsAreNames) {
  Option option;
  for (const std::string& s : o.get_snames()) option.names.push_back("-" + s);
  for (const std::string& l : o.get_lnames()) option.names.push_back("--" + l);
  option.help = cli::Summary(o.get_description(), kLongestHelp);
  const std::string valueName = ValueName(o);
  option.valueName = valueName;
  option.optionalValue = o.get_items_expected_max() == 0 && o.get_option_text().starts_with("[=");
  if (o.get_items_expected_max() == 0 && !option.optionalValue) return option;

  const std::string longName = o.get_lnames().empty() ? "" : "--" + o.get_lnames().front();
  option.values = cli::NamesProfile(o) ? Values::kProfile : KindOfValueName(valueName, portsAreNames);
  if (longName == "--port" && portsAreNames) option.values = Values::kPort;
  if (const frames::Field* field = frames::FindField(longName);
      field != nullptr && field->kind == frames::FieldKind::kCoded) {
    option.words = Split(frames::AllowedValues(*field), ", ");
  } else if (longName == "--parity") {
    for (const platform::Parity p :
         {platform::Parity::kNone, platform::Parity::kOdd, platform::Parity::kEven}) {
      option.words.emplace_back(platform::ParityName(p));
    }
  } else if (longName == "--baud") {
    option.words = BaudRates();
  } else {
    option.words = MemberWords(o);
  }
  if (!option.words.empty()) option.values = Values::kWords;
  return option;
}

Command CommandOf(const CLI::App& app, bool portsAreNames) {
  Command command;
  command.help = cli::Summary(app.get_description(), kLongestHelp);
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_positional() && o->get_snames().empty() && o->get_lnames().empty()) {
      command.positional =
          cli::NamesProfile(*o) ? Values::kProfile : KindOfValueName(ValueName(*o), portsAreNames);
      if (command.positional == Values::kAny && o->get_items_expected_max() == 0) {
        command.positional = Values::kNone;
      }
      continue;
    }
    command.options.push_back(OptionOf(*o, portsAreNames));
  }
  return command;
}

std::string Identifier(const std::string& name) {
  std::string id = name;
  std::ranges::replace(id, '-', '_');
  return id;
}

std::string Joined(const std::vector<std::string>& words, const std::string& separator = " ") {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

std::vector<std::string> OptionWords(const Command& command) {
  std::vector<std::string> words;
  for (const Option& o : command.options) words.insert(words.end(), o.names.begin(), o.names.end());
  return words;
}

std::vector<std::string> CommandNames(const Program& program) {
  std::vector<std::string> names;
  for (const Command& c : program.commands) names.push_back(c.name);
  return names;
}

std::string Header(const Program& program, const std::string& comment) {
  return comment + " " + program.name +
         ": completion made at build time from the program's own options\n" + comment +
         " (tools/completion); do not edit. Completing a port never opens one.\n";
}

// The fixed table's families as "<first number><separator><device prefix>"
// words: "1:/dev/ttyS 33:/dev/ttyUSB ...".
std::string TableFamilies(char separator) {
  std::vector<std::string> words;
  std::uint32_t first = 1;
  for (const std::string_view prefix : platform::kTableFamilies) {
    words.push_back(std::to_string(first) + separator + std::string(prefix));
    first += platform::kTableFamilySize;
  }
  return Joined(words);
}

// For bash and zsh alike: the fixed table's devices that exist, into the
// array `leads` by port number ("leads[36]=/dev/ttyUSB3").
std::string TableLoop() {
  return "  for family in " + TableFamilies(':') + "; do\n" + "    for (( i = 0; i < " +
         std::to_string(platform::kTableFamilySize) + "; i++ )); do\n" +
         "      [ -e \"${family#*:}${i}\" ] && leads[$(( ${family%%:*} + i ))]=\"${family#*:}${i}\"\n" +
         "    done\n" + "  done\n";
}

// The devices offered after the COM<n> names, as globs.
const std::vector<std::string> kDeviceGlobs = {"/dev/serial/by-id/*", "/dev/ttyUSB*", "/dev/ttyACM*",
                                               "/dev/ttyS*"};

// ---- bash ---------------------------------------------------------------

// The case arms that complete an option's value into COMPREPLY and return.
void BashValueArms(std::ostream& out, const Command& command, const std::string& id) {
  for (const Option& o : command.options) {
    if (o.values == Values::kNone) continue;
    out << "      " << Joined(o.names, "|") << ")\n";
    // --noise[=KIND] takes its value only after '='.
    if (o.optionalValue) out << "        [ -n \"${equals}\" ] || return 1\n";
    switch (o.values) {
      case Values::kWords:
        out << "        _" << id << "_words \"" << Joined(o.words) << "\"\n";
        break;
      case Values::kPort:
        out << "        _" << id << "_ports\n";
        break;
      case Values::kFile:
        out << "        _" << id << "_files -f\n";
        break;
      case Values::kDirectory:
        out << "        _" << id << "_files -d\n";
        break;
      case Values::kProfile:
        out << "        _" << id << "_profiles\n";
        break;
      case Values::kAny:
      case Values::kNone:
        break;
    }
    out << "        return 0 ;;\n";
  }
}

void BashPositional(std::ostream& out, Values positional, const std::string& id) {
  switch (positional) {
    case Values::kPort:
      out << "      _" << id << "_ports\n";
      break;
    case Values::kFile:
      out << "      _" << id << "_files -f\n";
      break;
    case Values::kDirectory:
      out << "      _" << id << "_files -d\n";
      break;
    case Values::kProfile:
      out << "      _" << id << "_profiles\n";
      break;
    default:
      break;
  }
}

}  // namespace

Program Describe(const CLI::App& app, bool portsAreNames) {
  Program program;
  program.name = app.get_name();
  program.top = CommandOf(app, portsAreNames);
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    Command command = CommandOf(*sub, portsAreNames);
    command.name = sub->get_name();
    program.commands.push_back(std::move(command));
  }
  return program;
}

std::string BashScript(const Program& program) {
  const std::string id = Identifier(program.name);
  std::ostringstream out;
  out << Header(program, "#");
  out << "# For bash; needs nothing but bash itself (not the bash-completion package).\n\n";
  // Ports: the COM<n> names in the order of n (the port directory's links
  // that lead somewhere, and the fixed table's names of the devices that
  // exist), then the devices. Bash shows no descriptions; nosort keeps the
  // names first.
  out << "_" << id << "_ports() {\n"
      << "  local dir=\"${XDG_RUNTIME_DIR:+${XDG_RUNTIME_DIR}/vesk7t/ports}\" entry family i n names=() leads=()\n"
      << "  [ -n \"${dir}\" ] || dir=\"/tmp/vesk7t-${UID}/ports\"\n"
      << TableLoop() << "  for entry in \"${dir}\"/COM*; do\n"
      << "    [[ \"${entry##*/}\" =~ ^COM([1-9][0-9]{0,2})$ ]] && [ -e \"${entry}\" ] && leads[BASH_REMATCH[1]]=\"${entry}\"\n"
      << "  done\n"
      << "  for n in \"${!leads[@]}\"; do names+=(\"COM${n}\"); done\n"
      << "  for entry in " << Joined(kDeviceGlobs) << "; do\n"
      << "    [ -e \"${entry}\" ] && names+=(\"${entry}\")\n"
      << "  done\n"
      << "  compopt -o nosort 2>/dev/null\n"
      << "  _" << id << "_names \"${names[@]}\"\n"
      << "}\n\n";
  // A device's name is whatever a udev rule or a link made it: it goes
  // through no expansion (as compgen -W would do), is compared as text with
  // the word as the shell reads it, and readline quotes what it inserts.
  out << "_" << id << "_names() {\n"
      << "  local word entry\n"
      << "  _" << id << R"(_unquoted "${cur}"
  compopt -o filenames 2>/dev/null
  for entry in "$@"; do
    [[ "${entry}" == "${word}"* ]] && COMPREPLY+=("${entry}")
  done
  return 0
}

)";
  // The word without its quotes and backslashes, into `word`; nothing in it runs.
  out << "_" << id << R"(_unquoted() {
  local text=$1 quote="" c i
  word=""
  for (( i = 0; i < ${#text}; i++ )); do
    c=${text:i:1}
    if [ "${quote}" = "'" ]; then
      if [ "${c}" = "'" ]; then quote=""; else word+=${c}; fi
    elif [ "${c}" = '\' ] && { [ -z "${quote}" ] || [[ "${text:i+1:1}" == [\"\\\$\`] ]]; }; then
      word+=${text:i+1:1}
      i=$(( i + 1 ))
    elif [ "${c}" = '"' ] || { [ "${c}" = "'" ] && [ -z "${quote}" ]; }; then
      if [ "${quote}" = "${c}" ]; then quote=""; else quote=${c}; fi
    else
      word+=${c}
    fi
  done
}

)";
  // Words of the program's own (options, table values): no quoting needed.
  out << "_" << id << "_words() {\n"
      << "  local IFS=$' \\t\\n'\n"
      << "  mapfile -t -O \"${#COMPREPLY[@]}\" COMPREPLY < <(compgen -W \"$1\" -- \"${cur}\")\n"
      << "}\n\n";
  out << "_" << id << "_files() {\n"
      << "  compopt -o filenames 2>/dev/null\n"
      << "  mapfile -t -O \"${#COMPREPLY[@]}\" COMPREPLY < <(compgen \"$1\" -- \"${cur}\")\n"
      << "}\n\n";
  // A profile: the .json files, and the directories to look for one in.
  out << "_" << id << "_profiles() {\n"
      << "  local entry\n"
      << "  compopt -o filenames 2>/dev/null\n"
      << "  while IFS= read -r entry; do\n"
      << "    [[ -d \"${entry}\" || \"${entry}\" == *.json ]] && COMPREPLY+=(\"${entry}\")\n"
      << "  done < <(compgen -f -- \"${cur}\")\n"
      << "  return 0\n"
      << "}\n\n";

  // The value of `option` for `command`; status 1 when it takes none.
  out << "_" << id << "_value() {\n"
      << "  local command=$1 option=$2 equals=$3\n"
      << "  case \"${command}\" in\n";
  const auto valueCase = [&](const std::string& name, const Command& command) {
    out << "    " << (name.empty() ? "''" : name) << ")\n      case \"${option}\" in\n";
    BashValueArms(out, command, id);
    out << "      esac ;;\n";
  };
  valueCase("", program.top);
  for (const Command& c : program.commands) valueCase(c.name, c);
  out << "  esac\n  return 1\n}\n\n";

  out << "_" << id << "() {\n"
      << "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\" option=\"\" equals=\"\" command=\"\" i word\n"
      << "  COMPREPLY=()\n"
      << "  (( COMP_CWORD > 0 )) && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      << "  # --option=value: bash splits it at '=' into three words.\n"
      << "  if [ \"${cur}\" = \"=\" ]; then\n"
      << "    option=\"${prev}\" cur=\"\" equals=1\n"
      << "  elif [ \"${prev}\" = \"=\" ] && (( COMP_CWORD > 1 )); then\n"
      << "    option=\"${COMP_WORDS[COMP_CWORD-2]}\" equals=1\n"
      << "  else\n"
      << "    option=\"${prev}\"\n"
      << "  fi\n";
  const std::vector<std::string> commands = CommandNames(program);
  if (!commands.empty()) {
    out << "  for (( i = 1; i < COMP_CWORD; i++ )); do\n"
        << "    word=\"${COMP_WORDS[i]}\"\n"
        << "    case \"${word}\" in\n"
        << "      " << Joined(commands, "|") << ") command=\"${word}\"; break ;;\n"
        << "    esac\n"
        << "  done\n";
  }
  out << "  if [ -n \"${option}\" ] && [[ \"${option}\" == -* ]]; then\n"
      << "    _" << id << "_value \"${command}\" \"${option}\" \"${equals}\" && return 0\n"
      << "  fi\n"
      << "  [ -n \"${equals}\" ] && return 0\n"
      << "  case \"${command}\" in\n";
  const auto wordsCase = [&](const std::string& name, const Command& command, bool listCommands) {
    out << "    " << (name.empty() ? "''" : name) << ")\n";
    out << "      if [[ \"${cur}\" == -* ]]; then\n"
        << "        _" << id << "_words \"" << Joined(OptionWords(command)) << "\"\n"
        << "        return 0\n"
        << "      fi\n";
    if (listCommands) {
      out << "      _" << id << "_words \"" << Joined(CommandNames(program)) << "\"\n";
    } else if (command.positional == Values::kNone || command.positional == Values::kAny) {
      out << "      _" << id << "_words \"" << Joined(OptionWords(command)) << "\"\n";
    } else {
      BashPositional(out, command.positional, id);
    }
    out << "      ;;\n";
  };
  wordsCase("", program.top, !commands.empty());
  for (const Command& c : program.commands) wordsCase(c.name, c, false);
  out << "  esac\n  return 0\n}\n\n";
  out << "complete -F _" << id << " " << program.name << "\n";
  return out.str();
}

// ---- zsh ----------------------------------------------------------------

namespace {

// Text inside a single-quoted zsh word, in an _arguments description.
std::string ZshQuoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '[' || c == ']' || c == ':' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ZshAction(Values values, const std::vector<std::string>& words, const std::string& id) {
  switch (values) {
    case Values::kWords:
      return "(" + Joined(words) + ")";
    case Values::kPort:
      return "_" + id + "_ports";
    case Values::kFile:
      return "_files";
    case Values::kDirectory:
      return "_files -/";
    case Values::kProfile:
      return "_files -g \"*.json\"";
    case Values::kAny:
    case Values::kNone:
      break;
  }
  return " ";
}

// One _arguments spec per option: '(-p --port)'{-p+,--port=}'[the module'\''s port]:PORT:_ports'
void ZshSpecs(std::ostream& out, const Command& command, const std::string& id,
              const std::string& indent) {
  for (const Option& o : command.options) {
    const bool help = std::ranges::find(o.names, "--help") != o.names.end() ||
                      std::ranges::find(o.names, "--version") != o.names.end();
    std::string exclusion = help ? "(- *)" : (o.names.size() > 1 ? "(" + Joined(o.names) + ")" : "");
    std::vector<std::string> forms;
    for (const std::string& name : o.names) {
      std::string form = name;
      if (o.optionalValue) {
        form += "=-";
      } else if (o.values != Values::kNone) {
        form += name.starts_with("--") ? "=" : "+";
      }
      forms.push_back(form);
    }
    const std::string description = "[" + ZshQuoted(o.help) + "]";
    std::string value;
    if (o.values != Values::kNone) {
      std::string message = o.valueName.empty() ? "value" : o.valueName;
      std::ranges::transform(message, message.begin(), [](unsigned char c) { return std::tolower(c); });
      value =
          std::string(o.optionalValue ? "::" : ":") + message + ":" + ZshAction(o.values, o.words, id);
    }
    out << indent;
    if (!exclusion.empty()) out << "'" << exclusion << "'";
    if (forms.size() > 1) {
      out << "{" << Joined(forms, ",") << "}";
    } else {
      out << forms.front();
    }
    out << "'" << description << value << "' \\\n";
  }
  switch (command.positional) {
    case Values::kPort:
    case Values::kFile:
    case Values::kDirectory:
    case Values::kProfile:
      out << indent << "'*:argument:" << ZshAction(command.positional, {}, id) << "' \\\n";
      break;
    case Values::kAny:
      out << indent << "'*:argument: ' \\\n";
      break;
    default:
      break;
  }
}

}  // namespace

std::string ZshScript(const Program& program) {
  const std::string id = Identifier(program.name);
  std::ostringstream out;
  out << "#compdef " << program.name << "\n" << Header(program, "#") << "\n";
  // Ports: the COM<n> names in the order of n, each with the device it
  // leads to (a link in the port directory wins over the fixed table), then
  // the devices; both groups unsorted (-V), so the names come first.
  std::string deviceGlobs;
  for (const std::string& glob : kDeviceGlobs) deviceGlobs += " " + glob + "(N)";
  out << "_" << id << "_ports() {\n"
      << "  local dir=${XDG_RUNTIME_DIR:+$XDG_RUNTIME_DIR/vesk7t/ports}\n"
      << "  [[ -n $dir ]] || dir=/tmp/vesk7t-$UID/ports\n"
      << "  local -A leads\n"
      << "  local -a names devices expl\n"
      << "  local entry family i n ret=1\n"
      << TableLoop() << "  for entry in $dir/COM<->(N-%); do\n"
      << "    n=${entry:t}\n"
      << "    n=${n#COM}\n"
      << "    [[ $n == 0* ]] || leads[$n]=${entry:A}\n"
      << "  done\n"
      << "  for n in ${(on)${(k)leads}}; do names+=( \"COM$n:${leads[$n]}\" ); done\n"
      << "  devices=(" << deviceGlobs << " )\n"
      << "  _describe -V -t ports 'port name' names && ret=0\n"
      << "  _wanted -V devices expl device compadd -a devices && ret=0\n"
      << "  return ret\n"
      << "}\n\n";
  out << "_" << id << "() {\n"
      << "  local curcontext=$curcontext state line ret=1\n"
      << "  typeset -A opt_args\n";
  if (program.commands.empty()) {
    out << "  _arguments -s \\\n";
    ZshSpecs(out, program.top, id, "    ");
    out << "    && ret=0\n  return ret\n}\n\n";
  } else {
    out << "  _arguments -C \\\n";
    ZshSpecs(out, program.top, id, "    ");
    out << "    '1:command:->command' \\\n"
        << "    '*::argument:->argument' && ret=0\n"
        << "  case $state in\n"
        << "    command)\n"
        << "      local -a commands=(\n";
    for (const Command& c : program.commands) {
      out << "        '" << c.name << ":" << ZshQuoted(c.help) << "'\n";
    }
    out << "      )\n"
        << "      _describe -t commands command commands && ret=0 ;;\n"
        << "    argument)\n"
        << "      curcontext=${curcontext%:*:*}:" << program.name << "-$words[1]:\n"
        << "      case $words[1] in\n";
    for (const Command& c : program.commands) {
      out << "        " << c.name << ")\n          _arguments -s \\\n";
      ZshSpecs(out, c, id, "            ");
      out << "            && ret=0 ;;\n";
    }
    out << "      esac ;;\n"
        << "  esac\n"
        << "  return ret\n"
        << "}\n\n";
  }
  out << "_" << id << " \"$@\"\n";
  return out.str();
}

// ---- fish ---------------------------------------------------------------

namespace {

std::string FishQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// The ports as candidates: one per NUL, not per line, as a device's name may
// hold a newline; in the order given (-k), COM<n> names first.
std::string FishPorts(const std::string& id) { return "-k -a '(__" + id + "_ports | string split0)'"; }

std::string FishProfiles(const std::string& id) { return "-a '(__" + id + "_profiles)'"; }

void FishOptions(std::ostream& out, const Program& program, const Command& command,
                 const std::string& id, const std::string& condition) {
  for (const Option& o : command.options) {
    out << "complete -c " << program.name << " -n " << FishQuoted(condition);
    for (const std::string& name : o.names) {
      out << (name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1));
    }
    if (!o.optionalValue) {
      switch (o.values) {
        case Values::kWords:
          out << " -x -a " << FishQuoted(Joined(o.words));
          break;
        case Values::kPort:
          out << " -x " << FishPorts(id);
          break;
        case Values::kFile:
          out << " -r -F";
          break;
        case Values::kProfile:
          out << " -x " << FishProfiles(id);
          break;
        case Values::kDirectory:
          out << " -x -a '(__fish_complete_directories)'";
          break;
        case Values::kAny:
          out << " -x";
          break;
        case Values::kNone:
          break;
      }
    }
    out << " -d " << FishQuoted(o.help) << "\n";
  }
  switch (command.positional) {
    case Values::kPort:
      out << "complete -c " << program.name << " -n " << FishQuoted(condition) << " " << FishPorts(id)
          << "\n";
      break;
    case Values::kFile:
      out << "complete -c " << program.name << " -n " << FishQuoted(condition) << " -F\n";
      break;
    case Values::kProfile:
      out << "complete -c " << program.name << " -n " << FishQuoted(condition) << " " << FishProfiles(id)
          << "\n";
      break;
    default:
      break;
  }
}

}  // namespace

std::string FishScript(const Program& program) {
  const std::string id = Identifier(program.name);
  std::ostringstream out;
  out << Header(program, "#") << "\n";
  // Ports: the COM<n> names in the order of n, each with the device it
  // leads to as its description (a link in the port directory wins over the
  // fixed table), then the devices.
  out << "function __" << id << "_ports\n"
      << "    set -l dir /tmp/vesk7t-(id -u)/ports\n"
      << "    test -n \"$XDG_RUNTIME_DIR\"; and set dir $XDG_RUNTIME_DIR/vesk7t/ports\n"
      << "    set -l leads\n"
      << "    for family in " << TableFamilies(':') << "\n"
      << "        set -l first (string split -m 1 : -- $family)[1]\n"
      << "        set -l prefix (string split -m 1 : -- $family)[2]\n"
      << "        for i in (seq 0 " << platform::kTableFamilySize - 1 << ")\n"
      << "            test -e $prefix$i; and set leads[(math $first + $i)] $prefix$i\n"
      << "        end\n"
      << "    end\n"
      << "    for entry in $dir/COM*\n"
      << "        set -l name (string replace -r '.*/' '' -- $entry)\n"
      << "        string match -qr '^COM[1-9][0-9]{0,2}$' -- $name; and test -e $entry; or continue\n"
      << "        set leads[(string sub -s 4 -- $name)] (builtin realpath -- $entry)\n"
      << "    end\n"
      << "    for n in (seq 1 (count $leads))\n"
      << "        test -n \"$leads[$n]\"; and printf 'COM%s\\t%s\\0' $n $leads[$n]\n"
      << "    end\n"
      << "    for entry in " << Joined(kDeviceGlobs) << "\n"
      << "        test -e $entry; and printf '%s\\0' $entry\n"
      << "    end\n"
      << "end\n\n";
  // A profile: the .json files, and the directories to look for one in, as
  // fish completes files (for a command it has no completion for).
  out << "function __" << id << "_profiles\n"
      << "    complete -C\"__" << id
      << "_no_command \"(commandline -ct) | string match -r -- '^[^\\t]*(?:\\.json|/)(?:\\t.*)?$'\n"
      << "end\n\n";
  out << "complete -c " << program.name << " -f\n";
  if (program.commands.empty()) {
    FishOptions(out, program, program.top, id, "true");
    return out.str();
  }
  const std::string commands = Joined(CommandNames(program));
  const std::string none = "not __fish_seen_subcommand_from " + commands;
  for (const Command& c : program.commands) {
    out << "complete -c " << program.name << " -n " << FishQuoted(none) << " -a " << c.name << " -d "
        << FishQuoted(c.help) << "\n";
  }
  FishOptions(out, program, program.top, id, none);
  for (const Command& c : program.commands) {
    FishOptions(out, program, c, id, "__fish_seen_subcommand_from " + c.name);
  }
  return out.str();
}

}  // namespace completion
