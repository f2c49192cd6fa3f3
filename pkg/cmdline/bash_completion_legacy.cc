/*
 * Builds a bash completion script as text from a command tree: a block of shared shell functions,
 * one shell function for each listed command, then an entry function and its registration.
 * Generator first collects the flags that have a completion function, then Script appends the
 * pieces to one string in that order. When the script runs, the entry function declares a set of
 * arrays, and the shared functions walk the typed words and call the function of each command they
 * meet, which refills the arrays. Shell names written here and names the shell puts together at
 * run time are tied only by their spelling, so both sides have to change together.
 */
#include "pkg/cmdline/bash_completion_legacy.h"

#include "pkg/strutil/replace.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "pkg/cmdline/bash_completion_v2.h"
#include "pkg/strutil/quote.h"

namespace pkg::cmdline {

namespace {

using pkg::strutil::Quote;

// The shared functions. 1 the program, 2 the request command, 3 to 7 the
// directive bits, 8 the variable that turns help lines off, 9 the variable
// that names the debug file.
constexpr std::string_view kPreamble = R"SCRIPT(
__@1@_debug()
{
    if [[ -n ${@9@:-} ]]; then
        echo "$*" >> "${@9@}"
    fi
}

# bash-completion releases before 2.0 have no _init_completion; this is a
# minimal version of that function.
__@1@_init_completion()
{
    COMPREPLY=()
    _get_comp_words_by_ref "$@" cur prev words cword
}

__@1@_index_of_word()
{
    local w word=$1
    shift
    index=0
    for w in "$@"; do
        [[ $w = "$word" ]] && return
        index=$((index+1))
    done
    index=-1
}

__@1@_contains_word()
{
    local w word=$1; shift
    for w in "$@"; do
        [[ $w = "$word" ]] && return
    done
    return 1
}

__@1@_handle_program_completion()
{
    __@1@_debug "${FUNCNAME[0]}: cur is ${cur}, words[*] is ${words[*]}, #words[@] is ${#words[@]}"

    local shellCompDirectiveError=@3@
    local shellCompDirectiveNoSpace=@4@
    local shellCompDirectiveNoFileComp=@5@
    local shellCompDirectiveFilterFileExt=@6@
    local shellCompDirectiveFilterDirs=@7@

    local out requestComp lastParam lastChar comp directive args

    # Prepare the command to request completions for the program.
    # Calling ${words[0]} instead of directly @1@ allows to handle aliases
    args=("${words[@]:1}")
    # This script shows no help lines: the program is asked for none
    requestComp="@8@=0 ${words[0]} @2@ ${args[*]}"

    lastParam=${words[$((${#words[@]}-1))]}
    lastChar=${lastParam:$((${#lastParam}-1)):1}
    __@1@_debug "${FUNCNAME[0]}: lastParam ${lastParam}, lastChar ${lastChar}"

    if [ -z "${cur}" ] && [ "${lastChar}" != "=" ]; then
        # If the last parameter is complete (there is a space following it)
        # An extra empty parameter tells the program that the last word is complete.
        __@1@_debug "${FUNCNAME[0]}: Adding extra empty parameter"
        requestComp="${requestComp} \"\""
    fi

    __@1@_debug "${FUNCNAME[0]}: calling ${requestComp}"
    # Use eval to handle any environment variables and such
    out=$(eval "${requestComp}" 2>/dev/null)

    # Extract the directive integer at the very end of the output following a colon (:)
    directive=${out##*:}
    # Remove the directive
    out=${out%:*}
    if [ "${directive}" = "${out}" ]; then
        # There is not directive specified
        directive=0
    fi
    __@1@_debug "${FUNCNAME[0]}: the completion directive is: ${directive}"
    __@1@_debug "${FUNCNAME[0]}: the completions are: ${out}"

    if [ $((directive & shellCompDirectiveError)) -ne 0 ]; then
        # Error code.  No completion.
        __@1@_debug "${FUNCNAME[0]}: the program reported a completion error"
        return
    else
        if [ $((directive & shellCompDirectiveNoSpace)) -ne 0 ]; then
            if [[ $(type -t compopt) = "builtin" ]]; then
                __@1@_debug "${FUNCNAME[0]}: activating no space"
                compopt -o nospace
            fi
        fi
        if [ $((directive & shellCompDirectiveNoFileComp)) -ne 0 ]; then
            if [[ $(type -t compopt) = "builtin" ]]; then
                __@1@_debug "${FUNCNAME[0]}: activating no file completion"
                compopt +o default
            fi
        fi
    fi

    if [ $((directive & shellCompDirectiveFilterFileExt)) -ne 0 ]; then
        # File extension filtering
        local fullFilter filter filteringCmd
        # Do not use quotes around the $out variable or else newline
        # characters will be kept.
        for filter in ${out}; do
            fullFilter+="$filter|"
        done

        filteringCmd="_filedir $fullFilter"
        __@1@_debug "File filtering command: $filteringCmd"
        $filteringCmd
    elif [ $((directive & shellCompDirectiveFilterDirs)) -ne 0 ]; then
        # File completion for directories only
        local subdir
        # Use printf to strip any trailing newline
        subdir=$(printf "%s" "${out}")
        if [ -n "$subdir" ]; then
            __@1@_debug "Listing directories in $subdir"
            __@1@_handle_subdirs_in_dir_flag "$subdir"
        else
            __@1@_debug "Listing directories in ."
            _filedir -d
        fi
    else
        while IFS='' read -r comp; do
            COMPREPLY+=("$comp")
        done < <(compgen -W "${out}" -- "$cur")
    fi
}

__@1@_handle_reply()
{
    __@1@_debug "${FUNCNAME[0]}"
    local comp
    case $cur in
        -*)
            if [[ $(type -t compopt) = "builtin" ]]; then
                compopt -o nospace
            fi
            local allflags
            if [ ${#must_have_one_flag[@]} -ne 0 ]; then
                allflags=("${must_have_one_flag[@]}")
            else
                allflags=("${flags[*]} ${two_word_flags[*]}")
            fi
            while IFS='' read -r comp; do
                COMPREPLY+=("$comp")
            done < <(compgen -W "${allflags[*]}" -- "$cur")
            if [[ $(type -t compopt) = "builtin" ]]; then
                [[ "${COMPREPLY[0]}" == *= ]] || compopt +o nospace
            fi

            # complete after --flag=abc
            if [[ $cur == *=* ]]; then
                if [[ $(type -t compopt) = "builtin" ]]; then
                    compopt +o nospace
                fi

                local index flag
                flag="${cur%=*}"
                __@1@_index_of_word "${flag}" "${flags_with_completion[@]}"
                COMPREPLY=()
                if [[ ${index} -ge 0 ]]; then
                    PREFIX=""
                    cur="${cur#*=}"
                    ${flags_completion[${index}]}
                    if [ -n "${ZSH_VERSION:-}" ]; then
                        # zsh completion needs --flag= prefix
                        eval "COMPREPLY=( \"\${COMPREPLY[@]/#/${flag}=}\" )"
                    fi
                fi
            fi

            if [[ -z "${flag_parsing_disabled}" ]]; then
                # If flag parsing is enabled, we have completed the flags and can return.
                # If flag parsing is disabled, we may not know all (or any) of the flags, so we fall through
                # to possibly ask the program for completions.
                return 0;
            fi
            ;;
    esac

    # check if we are handling a flag with special work handling
    local index
    __@1@_index_of_word "${prev}" "${flags_with_completion[@]}"
    if [[ ${index} -ge 0 ]]; then
        ${flags_completion[${index}]}
        return
    fi

    # we are parsing a flag value, so don't do anything else
    if [[ -n ${flagvalue} ]] ; then
        return
    fi

    local completions
    completions=("${commands[@]}")
    if [[ ${#must_have_one_noun[@]} -ne 0 ]]; then
        completions+=("${must_have_one_noun[@]}")
    elif [[ -n "${has_completion_function}" ]]; then
        # the program completes this command's arguments itself
        __@1@_handle_program_completion
    fi
    if [[ ${#must_have_one_flag[@]} -ne 0 ]]; then
        completions+=("${must_have_one_flag[@]}")
    fi
    while IFS='' read -r comp; do
        COMPREPLY+=("$comp")
    done < <(compgen -W "${completions[*]}" -- "$cur")

    if [[ ${#COMPREPLY[@]} -eq 0 && ${#noun_aliases[@]} -gt 0 && ${#must_have_one_noun[@]} -ne 0 ]]; then
        while IFS='' read -r comp; do
            COMPREPLY+=("$comp")
        done < <(compgen -W "${noun_aliases[*]}" -- "$cur")
    fi

    if [[ ${#COMPREPLY[@]} -eq 0 ]]; then
        if declare -F __@1@_custom_func >/dev/null; then
            # try command name qualified custom func
            __@1@_custom_func
        else
            # otherwise fall back to unqualified for compatibility
            declare -F __custom_func >/dev/null && __custom_func
        fi
    fi

    # available in bash-completion 2.0 and later only
    if declare -F __ltrim_colon_completions >/dev/null; then
        __ltrim_colon_completions "$cur"
    fi

    # If there is only 1 completion and it is a flag with an = it will be completed
    # but we don't want a space after the =
    if [[ "${#COMPREPLY[@]}" -eq "1" ]] && [[ $(type -t compopt) = "builtin" ]] && [[ "${COMPREPLY[0]}" == --*= ]]; then
       compopt -o nospace
    fi
}

# The arguments should be in the form "ext1|ext2|extn"
__@1@_handle_filename_extension_flag()
{
    local ext="$1"
    _filedir "@(${ext})"
}

__@1@_handle_subdirs_in_dir_flag()
{
    local dir="$1"
    pushd "${dir}" >/dev/null 2>&1 && _filedir -d && popd >/dev/null 2>&1 || return
}

__@1@_handle_flag()
{
    __@1@_debug "${FUNCNAME[0]}: c is $c words[c] is ${words[c]}"

    # if a command required a flag, and we found it, unset must_have_one_flag()
    local flagname=${words[c]}
    local flagvalue=""
    # if the word contained an =
    if [[ ${words[c]} == *"="* ]]; then
        flagvalue=${flagname#*=} # take in as flagvalue after the =
        flagname=${flagname%=*} # strip everything after the =
        flagname="${flagname}=" # but put the = back
    fi
    __@1@_debug "${FUNCNAME[0]}: looking for ${flagname}"
    if __@1@_contains_word "${flagname}" "${must_have_one_flag[@]}"; then
        must_have_one_flag=()
    fi

    # if you set a flag which only applies to this command, don't show subcommands
    if __@1@_contains_word "${flagname}" "${local_nonpersistent_flags[@]}"; then
      commands=()
    fi

    # keep flag value with flagname as flaghash
    # flaghash variable is an associative array which is only supported in bash > 3.
    if [[ -z "${BASH_VERSION:-}" || "${BASH_VERSINFO[0]:-}" -gt 3 ]]; then
        if [ -n "${flagvalue}" ] ; then
            flaghash[${flagname}]=${flagvalue}
        elif [ -n "${words[ $((c+1)) ]}" ] ; then
            flaghash[${flagname}]=${words[ $((c+1)) ]}
        else
            flaghash[${flagname}]="true" # pad "true" for bool flag
        fi
    fi

    # skip the argument to a two word flag
    if [[ ${words[c]} != *"="* ]] && __@1@_contains_word "${words[c]}" "${two_word_flags[@]}"; then
        __@1@_debug "${FUNCNAME[0]}: found a flag ${words[c]}, skip the next argument"
        c=$((c+1))
        # if we are looking for a flags value, don't show commands
        if [[ $c -eq $cword ]]; then
            commands=()
        fi
    fi

    c=$((c+1))

}

__@1@_handle_noun()
{
    __@1@_debug "${FUNCNAME[0]}: c is $c words[c] is ${words[c]}"

    if __@1@_contains_word "${words[c]}" "${must_have_one_noun[@]}"; then
        must_have_one_noun=()
    elif __@1@_contains_word "${words[c]}" "${noun_aliases[@]}"; then
        must_have_one_noun=()
    fi

    nouns+=("${words[c]}")
    c=$((c+1))
}

__@1@_handle_command()
{
    __@1@_debug "${FUNCNAME[0]}: c is $c words[c] is ${words[c]}"

    local next_command
    if [[ -n ${last_command} ]]; then
        next_command="_${last_command}_${words[c]//:/__}"
    else
        if [[ $c -eq 0 ]]; then
            next_command="_@1@_root_command"
        else
            next_command="_${words[c]//:/__}"
        fi
    fi
    c=$((c+1))
    __@1@_debug "${FUNCNAME[0]}: looking for ${next_command}"
    declare -F "$next_command" >/dev/null && $next_command
}

__@1@_handle_word()
{
    if [[ $c -ge $cword ]]; then
        __@1@_handle_reply
        return
    fi
    __@1@_debug "${FUNCNAME[0]}: c is $c words[c] is ${words[c]}"
    if [[ "${words[c]}" == -* ]]; then
        __@1@_handle_flag
    elif __@1@_contains_word "${words[c]}" "${commands[@]}"; then
        __@1@_handle_command
    elif [[ $c -eq 0 ]]; then
        __@1@_handle_command
    elif __@1@_contains_word "${words[c]}" "${command_aliases[@]}"; then
        # aliashash variable is an associative array which is only supported in bash > 3.
        if [[ -z "${BASH_VERSION:-}" || "${BASH_VERSINFO[0]:-}" -gt 3 ]]; then
            words[c]=${aliashash[${words[c]}]}
            __@1@_handle_command
        else
            __@1@_handle_noun
        fi
    else
        __@1@_handle_noun
    fi
    __@1@_handle_word
}

)SCRIPT";

// The entry function and the registration; 1 the program.
constexpr std::string_view kPostscript = R"SCRIPT({
    local cur prev words cword split
    declare -A flaghash 2>/dev/null || :
    declare -A aliashash 2>/dev/null || :
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -s || return
    else
        __@1@_init_completion -n "=" || return
    fi

    local c=0
    local flag_parsing_disabled=
    local flags=()
    local two_word_flags=()
    local local_nonpersistent_flags=()
    local flags_with_completion=()
    local flags_completion=()
    local commands=("@1@")
    local command_aliases=()
    local must_have_one_flag=()
    local must_have_one_noun=()
    local has_completion_function=""
    local last_command=""
    local nouns=()
    local noun_aliases=()

    __@1@_handle_word
}

)SCRIPT";

// With compopt the shared functions can switch the trailing space on and off for a single
// completion. A shell without it has no such switch, so there the space is turned off for the
// whole registration. In both cases -o default lets bash complete file names when the function
// yields nothing.
constexpr std::string_view kRegistration = R"SCRIPT(if [[ $(type -t compopt) = "builtin" ]]; then
    complete -o default -F __start_@1@ @1@
else
    complete -o default -o nospace -F __start_@1@ @1@
fi

)SCRIPT";

// Flags the script does not offer: hidden ones and those that carry a deprecation text. WriteFlags
// and WriteRequiredFlags both ask this, so a flag left out of the flag list cannot turn up as a
// required one.
bool NonCompletableFlag(const Flag& flag) { return flag.hidden || !flag.deprecated.empty(); }

// Puts sep between the parts and not at the ends: json and yaml with a bar give json|yaml. No
// parts give an empty string.
std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Holds the state of one run: the tree, the flags whose values the program completes, and the text
// so far. The Write methods only append to the text, so the order in which they are called is the
// order of the script.
class Generator {
 public:
  // The whole tree is searched before any text is written. Gen writes subcommands ahead of their
  // parent, and a subcommand repeats inherited flags, so a parent's flags must be known by then.
  explicit Generator(Command& root) : root_(root) { CollectFlagsWithCompletion(root); }

  // Produces the script once. The text is moved out at the end, so a second call on the same
  // object would not start from a defined buffer.
  std::string Script() {
    const std::string name = root_.Name();
    auto num = [](int v) { return std::to_string(v); };
    // The name is padded to 36 columns, so the mode marker after it lines up for names up to that
    // length.
    out_ += fmt::format("# bash completion for {:<36} -*- shell-script -*-\n", name);
    // The values fill the places numbered 1 to 9 by position. Swapping two directive numbers would
    // still give a valid script, but one that tests the wrong bits in the program's answer.
    out_ += internal::FillTemplate(
        kPreamble,
        {name, std::string(kShellCompNoDescRequestCmd), num(kShellCompDirectiveError), num(kShellCompDirectiveNoSpace),
         num(kShellCompDirectiveNoFileComp), num(kShellCompDirectiveFilterFileExt), num(kShellCompDirectiveFilterDirs),
         internal::ProgramEnvVar(name, "COMPLETION_HELP"), internal::CompletionDebugFileVar(name)});
    // The program's own shell code goes after the shared functions. It can define the custom
    // function that the reply step tries when it has found no completions.
    if (!root_.bash_completion_function.empty()) out_ += root_.bash_completion_function + "\n";
    Gen(root_);
    std::string start = pkg::strutil::ReplaceAll(name, ":", "__");
    // The template that follows begins with the opening brace, so it is the body of the function
    // named here. The registration refers to the same name, hence the one variable for all three.
    out_ += "__start_" + start + "()\n";
    out_ += internal::FillTemplate(kPostscript, {start});
    out_ += internal::FillTemplate(kRegistration, {start});
    out_ += "# ex: ts=4 sw=4 et filetype=sh\n";
    // out_ is a member, so a plain return would copy the whole script; the move hands it over.
    return std::move(out_);
  }

 private:
  // Flags with a completion function registered anywhere in the tree ask the
  // program for their values.
  void CollectFlagsWithCompletion(Command& cmd) {
    // Flags are remembered by address, and WriteFlagHandler looks them up the same way. The match
    // holds only while the flag sets used for writing carry the same Flag objects as the sets
    // walked here.
    for (const auto& f : cmd.Flags().Ordered()) {
      if (cmd.FlagCompletionFunc(f.get())) with_completion_.insert(f.get());
    }
    for (const auto& f : cmd.PersistentFlags().Ordered()) {
      if (cmd.FlagCompletionFunc(f.get())) with_completion_.insert(f.get());
    }
    // Every subcommand is visited, including those Gen leaves out. An extra entry does no harm, as
    // the set is only consulted for flags that are written.
    for (const auto& c : cmd.Commands()) CollectFlagsWithCompletion(*c);
  }

  // Decides which subcommands appear in the script. The help command is let in by address, even
  // where it does not count as available. Gen and WriteCommands share this test, so a command that
  // is offered also has a shell function.
  static bool Listed(const Command& parent, const Command& c) {
    return c.IsAvailableCommand() || &c == parent.HelpCommand();
  }

  // Writes the shell function of one command after those of its subcommands. The order does not
  // matter to bash, which looks a function up when it is called. A subcommand that is not listed
  // is skipped with everything below it.
  void Gen(Command& cmd) {
    for (const auto& c : cmd.Commands()) {
      if (Listed(cmd, *c)) Gen(*c);
    }
    // The path app db:migrate becomes app_db__migrate. The shell builds the same name from
    // last_command and the typed word, in which it also turns each colon into two underscores.
    std::string command_name = pkg::strutil::ReplaceAll(pkg::strutil::ReplaceAll(cmd.CommandPath(), " ", "_"), ":", "__");
    // The root gets a name of its own, for example _app_root_command, because the shell asks for
    // that fixed name when it handles word 0. A subcommand add of app is _app_add.
    out_ += cmd.HasParent() ? "_" + command_name + "()\n{\n" : "_" + command_name + "_root_command()\n{\n";
    // The shell puts this in front of the next command word to find the next function, so it has
    // to be the same text as in the function name, without the leading underscore.
    out_ += "    last_command=" + Quote(command_name) + "\n";
    out_ += "\n";
    // Emptied before WriteCommands, which adds the aliases of the subcommands. The variables
    // belong to the entry function and would otherwise still hold the parent's aliases.
    out_ += "    command_aliases=()\n";
    out_ += "\n";
    WriteCommands(cmd);
    WriteFlags(cmd);
    WriteRequiredFlags(cmd);
    // Left empty on purpose for the reply step: it asks the program for arguments only when this
    // array is empty and has_completion_function is set.
    out_ += "    must_have_one_noun=()\n";
    if (cmd.valid_args_function) out_ += "    has_completion_function=1\n";
    out_ += "    noun_aliases=()\n";
    out_ += "}\n\n";
  }

  void WriteCommands(Command& cmd) {
    // Replaces the parent's list, so after app add only the subcommands of add are offered.
    out_ += "    commands=()\n";
    for (const auto& c : cmd.Commands()) {
      if (!Listed(cmd, *c)) continue;
      out_ += "    commands+=(" + Quote(c->Name()) + ")\n";
      WriteCommandAliases(*c);
    }
    out_ += "\n";
  }

  // Lets the shell follow an alias to its command. If remove has the aliases rm and del, both are
  // put in command_aliases and both map to remove in aliashash; the word handler swaps the typed
  // alias for remove and then looks for that command's function.
  void WriteCommandAliases(const Command& cmd) {
    // Leaving early matters: an if block with nothing between then and fi is a syntax error in
    // bash.
    if (cmd.aliases.empty()) return;
    // Sorted in a copy, as the command is const. The script then does not depend on the order in
    // which the aliases were given.
    std::vector<std::string> aliases = cmd.aliases;
    std::sort(aliases.begin(), aliases.end());
    // The test is written into the script and runs in the user's shell. aliashash is an
    // associative array, which bash 3 lacks; a shell with no BASH_VERSION passes the test too.
    out_ += "    if [[ -z \"${BASH_VERSION:-}\" || \"${BASH_VERSINFO[0]:-}\" -gt 3 ]]; then\n";
    for (const auto& a : aliases) {
      out_ += "        command_aliases+=(" + Quote(a) + ")\n";
      out_ += "        aliashash[" + Quote(a) + "]=" + Quote(cmd.Name()) + "\n";
    }
    out_ += "    fi\n";
  }

  // The flag's completion annotations, in key order, with the program's
  // completion call for flags that have a completion function.
  void WriteFlagHandler(const std::string& name, const Flag& flag) {
    // A copy, because the next step may add an entry and the flag must stay as it is.
    std::map<std::string, std::vector<std::string>> annotations = flag.annotations;
    if (with_completion_.count(&flag)) {
      // A registered completion function takes the place of any shell code the flag had under this
      // key.
      annotations[std::string(kBashCompCustom)] = {"__" + root_.Name() + "_handle_program_completion"};
    }
    for (const auto& [key, value] : annotations) {
      // Keys that match none of the three branches write nothing; the required-flag mark, for one,
      // is read in WriteRequiredFlags.
      if (key == kBashCompFilenameExt) {
        out_ += "    flags_with_completion+=(" + Quote(name) + ")\n";
        // The extensions json and yaml become the argument json|yaml, which the shell function
        // wraps into a file pattern. With no extensions, _filedir offers all files.
        std::string ext = value.empty() ? "_filedir"
                                        : "__" + root_.Name() + "_handle_filename_extension_flag " + Join(value, "|");
        out_ += "    flags_completion+=(" + Quote(ext) + ")\n";
      } else if (key == kBashCompCustom) {
        out_ += "    flags_with_completion+=(" + Quote(name) + ")\n";
        // The colon is the shell command that does nothing. It keeps the two arrays the same
        // length when there is no code to run.
        out_ += value.empty() ? "    flags_completion+=(:)\n" : "    flags_completion+=(" + Quote(Join(value, "; ")) + ")\n";
      } else if (key == kBashCompSubdirsInDir) {
        out_ += "    flags_with_completion+=(" + Quote(name) + ")\n";
        // Only a single value is taken as the directory to look in. With none, or more than one,
        // directories are listed from the current one.
        std::string ext =
            value.size() == 1 ? "__" + root_.Name() + "_handle_subdirs_in_dir_flag " + value[0] : "_filedir -d";
        out_ += "    flags_completion+=(" + Quote(ext) + ")\n";
      }
    }
  }

  // A value-taking flag output with shorthand o gives --output= in flags, and --output and -o in
  // two_word_flags. A flag verbose with shorthand v that can stand alone gives --verbose and -v in
  // flags only.
  void WriteFlag(const Flag& flag) {
    // A flag with a default for the bare form can be given without a value, so the word after it
    // is not its value.
    bool takes_value = flag.no_opt_def_val.empty();
    out_ += "    flags+=(\"--" + flag.name + (takes_value ? "=" : "") + "\")\n";
    // The shell skips the word after a flag in this array. Without the entry, the value in
    // --output add could be taken for the command add.
    if (takes_value) out_ += "    two_word_flags+=(\"--" + flag.name + "\")\n";
    // Passed without the equals sign. For --output=x the shell cuts the word at the sign before it
    // looks for the flag, and for --output x it looks for the previous word as typed.
    WriteFlagHandler("--" + flag.name, flag);
    if (!flag.shorthand.empty()) {
      out_ += std::string("    ") + (takes_value ? "two_word_" : "") + "flags+=(\"-" + flag.shorthand + "\")\n";
      // The shorthand needs its own pair of entries, since the shell compares whole words and does
      // not know that -o and --output are one flag.
      WriteFlagHandler("-" + flag.shorthand, flag);
    }
  }

  // Once one of these words has been typed, the shell empties its list of subcommands.
  void WriteLocalNonPersistentFlag(const Flag& flag) {
    out_ += "    local_nonpersistent_flags+=(\"--" + flag.name + "\")\n";
    // For a word such as --output=x the shell keeps the sign and looks for --output=, and for
    // --output x it looks for --output. Both spellings have to be listed for the match to work
    // either way.
    if (flag.no_opt_def_val.empty()) out_ += "    local_nonpersistent_flags+=(\"--" + flag.name + "=\")\n";
    if (!flag.shorthand.empty()) out_ += "    local_nonpersistent_flags+=(\"-" + flag.shorthand + "\")\n";
  }

  // Each command function starts from empty arrays, as they still hold the entries of the command
  // before it. Inherited flags are therefore written again for every command that can take them.
  void WriteFlags(Command& cmd) {
    out_ +=
        "    flags=()\n"
        "    two_word_flags=()\n"
        "    local_nonpersistent_flags=()\n"
        "    flags_with_completion=()\n"
        "    flags_completion=()\n"
        "\n";
    // Tells the reply step not to stop after offering flags. It goes on to the argument
    // completion, since the program may read words with a dash in its own way.
    if (cmd.disable_flag_parsing) out_ += "    flag_parsing_disabled=1\n";
    // Tells the command's own persistent flags from its purely local ones in the loop below.
    // Subcommands accept persistent flags too, so giving one must not end the offer of
    // subcommands.
    const FlagSet& own_persistent = cmd.PersistentFlags();
    FlagSet local = cmd.LocalFlags();
    FlagSet inherited = internal::InheritedFlagsOf(cmd);
    for (const auto& f : local.Ordered()) {
      if (NonCompletableFlag(*f)) continue;
      WriteFlag(*f);
      // Giving a flag of this command only stops subcommand completion.
      if (!own_persistent.Lookup(f->name)) WriteLocalNonPersistentFlag(*f);
    }
    // These come from commands further up and are not entered as local, so subcommands are still
    // offered after one of them.
    for (const auto& f : inherited.Ordered()) {
      if (NonCompletableFlag(*f)) continue;
      WriteFlag(*f);
    }
    out_ += "\n";
  }

  // While this array has entries, a word that starts with a dash is completed from it alone, and
  // its entries are offered beside the subcommands as well. Finding one of the flags among the
  // typed words empties the whole array, not just that entry.
  void WriteRequiredFlags(Command& cmd) {
    out_ += "    must_have_one_flag=()\n";
    FlagSet local = cmd.LocalFlags();
    for (const auto& f : local.Ordered()) {
      // Only the presence of the mark counts; its values are not read.
      if (NonCompletableFlag(*f) || !f->annotations.count(std::string(kBashCompOneRequiredFlag))) continue;
      // A required flag name that is not a bool is listed as --name=, and a bool as --name. The
      // trailing sign also makes the shell leave out the space after a lone completion, so the
      // value can follow at once.
      out_ += "    must_have_one_flag+=(\"--" + f->name + (f->value->Type() != "bool" ? "=" : "") + "\")\n";
      if (!f->shorthand.empty()) out_ += "    must_have_one_flag+=(\"-" + f->shorthand + "\")\n";
    }
  }

  // Not owned: the tree has to outlive the generator, and so do the flags that with_completion_
  // points to.
  Command& root_;
  std::set<const Flag*> with_completion_;
  std::string out_;
};

}  // namespace

// The generator lives for this one expression, so each call starts with an empty script and a
// fresh set of flags.
std::string GenBashCompletionLegacy(Command& root) { return Generator(root).Script(); }

}  // namespace pkg::cmdline
