#include "pkg/cmdline/bash_completion_v2.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "pkg/strutil/case.h"
#include "pkg/strutil/replace.h"

namespace pkg::cmdline {

namespace {

// Prefix of the lines that completion functions mean as help for the user
// rather than as completions.
constexpr std::string_view kHelpLineMarker = "_help_line_ ";

// Written with numbered slots "@n@": 1 the program, 2 the request command,
// 3 to 8 the directive bits, 9 the help-line marker, 10 the program padded
// to 36 bytes, 11 the variable that names the debug file.
constexpr std::string_view kScript = R"SCRIPT(# bash completion V2 for @10@ -*- shell-script -*-

__@1@_debug()
{
    if [[ -n ${@11@-} ]]; then
        echo "$*" >> "${@11@}"
    fi
}

# bash-completion releases before 2.0 have no _init_completion; this is a
# minimal version of that function.
__@1@_init_completion()
{
    COMPREPLY=()
    _get_comp_words_by_ref "$@" cur prev words cword
}

# This function calls the @1@ program to obtain the completion
# results and the directive.  It fills the 'out' and 'directive' vars.
__@1@_get_completion_results() {
    local requestComp lastParam lastChar args

    # Prepare the command to request completions for the program.
    # Calling ${words[0]} instead of directly @1@ allows handling aliases
    args=("${words[@]:1}")
    requestComp="${words[0]} @2@ ${args[*]}"

    lastParam=${words[$((${#words[@]}-1))]}
    lastChar=${lastParam:$((${#lastParam}-1)):1}
    __@1@_debug "lastParam ${lastParam}, lastChar ${lastChar}"

    if [[ -z ${cur} && ${lastChar} != = ]]; then
        # If the last parameter is complete (there is a space following it)
        # An extra empty parameter tells the program that the last word is complete.
        __@1@_debug "Adding extra empty parameter"
        requestComp="${requestComp} ''"
    fi

    # When completing a flag with an = (e.g., @1@ -n=<TAB>)
    # bash focuses on the part after the =, so we need to remove
    # the flag part from $cur
    if [[ ${cur} == -*=* ]]; then
        cur="${cur#*=}"
    fi

    __@1@_debug "Calling ${requestComp}"
    # Use eval to handle any environment variables and such
    out=$(eval "${requestComp}" 2>/dev/null)

    # Extract the directive integer at the very end of the output following a colon (:)
    directive=${out##*:}
    # Remove the directive
    out=${out%:*}
    if [[ ${directive} == "${out}" ]]; then
        # There is not directive specified
        directive=0
    fi
    __@1@_debug "The completion directive is: ${directive}"
    __@1@_debug "The completions are: ${out}"
}

__@1@_process_completion_results() {
    local shellCompDirectiveError=@3@
    local shellCompDirectiveNoSpace=@4@
    local shellCompDirectiveNoFileComp=@5@
    local shellCompDirectiveFilterFileExt=@6@
    local shellCompDirectiveFilterDirs=@7@
    local shellCompDirectiveKeepOrder=@8@

    if (((directive & shellCompDirectiveError) != 0)); then
        # Error code.  No completion.
        __@1@_debug "The program reported a completion error"
        return
    else
        if (((directive & shellCompDirectiveNoSpace) != 0)); then
            if [[ $(type -t compopt) == builtin ]]; then
                __@1@_debug "Activating no space"
                compopt -o nospace
            else
                __@1@_debug "No space directive not supported in this version of bash"
            fi
        fi
        if (((directive & shellCompDirectiveKeepOrder) != 0)); then
            if [[ $(type -t compopt) == builtin ]]; then
                # no sort isn't supported for bash less than < 4.4
                if [[ ${BASH_VERSINFO[0]} -lt 4 || ( ${BASH_VERSINFO[0]} -eq 4 && ${BASH_VERSINFO[1]} -lt 4 ) ]]; then
                    __@1@_debug "No sort directive not supported in this version of bash"
                else
                    __@1@_debug "Activating keep order"
                    compopt -o nosort
                fi
            else
                __@1@_debug "No sort directive not supported in this version of bash"
            fi
        fi
        if (((directive & shellCompDirectiveNoFileComp) != 0)); then
            if [[ $(type -t compopt) == builtin ]]; then
                __@1@_debug "Activating no file completion"
                compopt +o default
            else
                __@1@_debug "No file completion directive not supported in this version of bash"
            fi
        fi
    fi

    # Separate help lines from normal completions
    local completions=()
    local helpLines=()
    __@1@_extract_help_lines

    if (((directive & shellCompDirectiveFilterFileExt) != 0)); then
        # File extension filtering
        local fullFilter filter filteringCmd

        # Do not use quotes around the $completions variable or else newline
        # characters will be kept.
        for filter in ${completions[*]}; do
            fullFilter+="$filter|"
        done

        filteringCmd="_filedir $fullFilter"
        __@1@_debug "File filtering command: $filteringCmd"
        $filteringCmd
    elif (((directive & shellCompDirectiveFilterDirs) != 0)); then
        # File completion for directories only

        local subdir
        subdir=${completions[0]}
        if [[ -n $subdir ]]; then
            __@1@_debug "Listing directories in $subdir"
            pushd "$subdir" >/dev/null 2>&1 && _filedir -d && popd >/dev/null 2>&1 || return
        else
            __@1@_debug "Listing directories in ."
            _filedir -d
        fi
    else
        __@1@_handle_completion_types
    fi

    __@1@_handle_special_char "$cur" :
    __@1@_handle_special_char "$cur" =

    # Print the help lines before we finish
    if ((${#helpLines[*]} != 0)); then
        printf "\n";
        printf "%s\n" "${helpLines[@]}"
        printf "\n"

        # The prompt format is only available from bash 4.4.
        # We test if it is available before using it.
        if (x=${PS1@P}) 2> /dev/null; then
            printf "%s" "${PS1@P}${COMP_LINE[@]}"
        else
            # Can't print the prompt.  Just print the
            # text the user had typed, it is workable enough.
            printf "%s" "${COMP_LINE[@]}"
        fi
    fi
}

# Separate help lines from real completions.
# Fills the $helpLines and $completions arrays.
__@1@_extract_help_lines() {
    local helpLineMarker="@9@"
    local endIndex=${#helpLineMarker}

    while IFS='' read -r comp; do
        if [[ ${comp:0:endIndex} == $helpLineMarker ]]; then
            comp=${comp:endIndex}
            __@1@_debug "Help line found: $comp"
            if [[ -n $comp ]]; then
                helpLines+=("$comp")
            fi
        else
            # Not a help line but a normal completion
            completions+=("$comp")
        fi
    done <<<"${out}"
}

__@1@_handle_completion_types() {
    __@1@_debug "__@1@_handle_completion_types: COMP_TYPE is $COMP_TYPE"

    case $COMP_TYPE in
    37|42)
        # Type: menu-complete/menu-complete-backward and insert-completions
        # If the user requested inserting one completion at a time, or all
        # completions at once on the command-line we must remove the descriptions.
        local tab=$'\t' comp
        while IFS='' read -r comp; do
            [[ -z $comp ]] && continue
            # Strip any description
            comp=${comp%%$tab*}
            # Only consider the completions that match
            if [[ $comp == "$cur"* ]]; then
                COMPREPLY+=("$comp")
            fi
        done < <(printf "%s\n" "${completions[@]}")
        ;;

    *)
        # Type: complete (normal completion)
        __@1@_handle_standard_completion_case
        ;;
    esac
}

__@1@_handle_standard_completion_case() {
    local tab=$'\t' comp

    # Short circuit to optimize if we don't have descriptions
    if [[ "${completions[*]}" != *$tab* ]]; then
        IFS=$'\n' read -ra COMPREPLY -d '' < <(compgen -W "${completions[*]}" -- "$cur")
        return 0
    fi

    local longest=0
    local compline
    # Look for the longest completion so that we can format things nicely
    while IFS='' read -r compline; do
        [[ -z $compline ]] && continue
        # Strip any description before checking the length
        comp=${compline%%$tab*}
        # Only consider the completions that match
        [[ $comp == "$cur"* ]] || continue
        COMPREPLY+=("$compline")
        if ((${#comp}>longest)); then
            longest=${#comp}
        fi
    done < <(printf "%s\n" "${completions[@]}")

    # If there is a single completion left, remove the description text
    if ((${#COMPREPLY[*]} == 1)); then
        __@1@_debug "COMPREPLY[0]: ${COMPREPLY[0]}"
        comp="${COMPREPLY[0]%%$tab*}"
        __@1@_debug "Removed description from single completion, which is now: ${comp}"
        COMPREPLY[0]=$comp
    else # Format the descriptions
        __@1@_format_comp_descriptions $longest
    fi
}

__@1@_handle_special_char()
{
    local comp="$1"
    local char=$2
    if [[ "$comp" == *${char}* && "$COMP_WORDBREAKS" == *${char}* ]]; then
        local word=${comp%"${comp##*${char}}"}
        local idx=${#COMPREPLY[*]}
        while ((--idx >= 0)); do
            COMPREPLY[idx]=${COMPREPLY[idx]#"$word"}
        done
    fi
}

__@1@_format_comp_descriptions()
{
    local tab=$'\t'
    local comp desc maxdesclength
    local longest=$1

    local i ci
    for ci in ${!COMPREPLY[*]}; do
        comp=${COMPREPLY[ci]}
        # Properly format the description string which follows a tab character if there is one
        if [[ "$comp" == *$tab* ]]; then
            __@1@_debug "Original comp: $comp"
            desc=${comp#*$tab}
            comp=${comp%%$tab*}

            # $COLUMNS stores the current shell width.
            # Remove an extra 4 because we add 2 spaces and 2 parentheses.
            maxdesclength=$(( COLUMNS - longest - 4 ))

            # Make sure we can fit a description of at least 8 characters
            # if we are to align the descriptions.
            if ((maxdesclength > 8)); then
                # Add the proper number of spaces to align the descriptions
                for ((i = ${#comp} ; i < longest ; i++)); do
                    comp+=" "
                done
            else
                # Don't pad the descriptions so we can fit more text after the completion
                maxdesclength=$(( COLUMNS - ${#comp} - 4 ))
            fi

            # If there is enough space for any description text,
            # truncate the descriptions that are too long for the shell width
            if ((maxdesclength > 0)); then
                if ((${#desc} > maxdesclength)); then
                    desc=${desc:0:$(( maxdesclength - 1 ))}
                    desc+="…"
                fi
                comp+="  ($desc)"
            fi
            COMPREPLY[ci]=$comp
            __@1@_debug "Final comp: $comp"
        fi
    done
}

__start_@1@()
{
    local cur prev words cword split

    COMPREPLY=()

    # Call _init_completion from the bash-completion package
    # to prepare the arguments properly
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -n =: || return
    else
        __@1@_init_completion -n =: || return
    fi

    __@1@_debug
    __@1@_debug "========= starting completion logic =========="
    __@1@_debug "cur is ${cur}, words[*] is ${words[*]}, #words[@] is $cword"

    # The user could have moved the cursor backwards on the command-line.
    # We need to trigger completion from the $cword location, so we need
    # to truncate the command-line ($words) up to the $cword location.
    words=("${words[@]:0:$cword+1}")
    __@1@_debug "Truncated words[*]: ${words[*]},"

    local out directive
    __@1@_get_completion_results
    __@1@_process_completion_results
}

if [[ $(type -t compopt) = "builtin" ]]; then
    complete -o default -F __start_@1@ @1@
else
    complete -o default -o nospace -F __start_@1@ @1@
fi

# ex: ts=4 sw=4 et filetype=sh
)SCRIPT";

}  // namespace

namespace internal {

std::string ProgramEnvVar(std::string_view program, std::string_view suffix) {
  std::string var = pkg::strutil::ToUpper(std::string(program) + "_" + std::string(suffix));
  return pkg::strutil::ReplaceAll(var, "-", "_");
}

std::string FillTemplate(std::string_view tmpl, const std::vector<std::string>& values) {
  std::string out;
  out.reserve(tmpl.size() + 1024);
  size_t i = 0;
  while (i < tmpl.size()) {
    // A slot is "@" and a number closed by "@"; every other "@" is the script's own.
    size_t j = i + 1;
    while (tmpl[i] == '@' && j < tmpl.size() && std::isdigit(static_cast<unsigned char>(tmpl[j]))) ++j;
    if (tmpl[i] != '@' || j == i + 1 || j >= tmpl.size() || tmpl[j] != '@') {
      out += tmpl[i++];
      continue;
    }
    size_t index = std::strtoul(std::string(tmpl.substr(i + 1, j - i - 1)).c_str(), nullptr, 10);
    if (index == 0 || index > values.size()) {
      std::fprintf(stderr, "oru: the completion script template names slot %zu, which has no value\n", index);
      std::abort();
    }
    out += values[index - 1];
    i = j + 1;
  }
  return out;
}

}  // namespace internal

std::string GenBashCompletionV2(Command& root, bool include_desc) {
  std::string_view request = include_desc ? kShellCompRequestCmd : kShellCompNoDescRequestCmd;
  auto num = [](int v) { return std::to_string(v); };
  return internal::FillTemplate(
      kScript, {root.Name(), std::string(request), num(kShellCompDirectiveError), num(kShellCompDirectiveNoSpace),
                num(kShellCompDirectiveNoFileComp), num(kShellCompDirectiveFilterFileExt),
                num(kShellCompDirectiveFilterDirs), num(kShellCompDirectiveKeepOrder), std::string(kHelpLineMarker),
                fmt::format("{:<36}", root.Name()), internal::CompletionDebugFileVar(root.Name())});
}

}  // namespace pkg::cmdline
