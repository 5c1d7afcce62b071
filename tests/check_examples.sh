#!/usr/bin/env bash
# Runs every example of the pages (README.md and the man page) and compares its output with what
# the page shows, line by line.
#
# Usage: check_examples.sh PROGRAM SOURCE [--print | --rewrite] [PAGE...]
#   PAGE defaults to README.md and doc/nlnm-rms.1.in, relative to SOURCE.
#   --print    writes each example with the program's output in the page's own form, to paste;
#   --rewrite  writes the program's outputs into the pages, for `git diff` to be read.
#
# What an example is:
#   README: a fenced block of kind `console`. Each line that starts with "$ " is a command; the
#     lines after it, up to the next command or the end of the block, are its output. A comment
#     `<!-- answers` ... `-->` just before the block holds, one a line, what a person types into
#     the dialogue; it becomes the standard input of the block's commands (otherwise /dev/null).
#     Every other fenced block names its kind: `sh` (commands shown without output, not run),
#     `text`, `python` (neither run), `pycon` (the Python session, which
#     python/tests/readme_session.py runs). A block without a kind, an indented code block, or a
#     block not run that holds a line starting with "$ " fails the check.
#   Man page: a .nf/.fi or .EX/.EE block whose first line starts with "$ " is an example, read
#     as above once the groff escapes are undone; it may hold no request lines.
#
# A page's commands run in order in one bash, in a scratch folder of their own that holds a copy
# of doc/ and of tests/records/, with `nlnm-rms` on PATH, standard error joined to standard output, LC_ALL=C.UTF-8.
# "$ cat FILE" of a file that does not exist yet writes the lines shown into FILE first, so that
# an input is given by showing it; of a file that an earlier command wrote, it is compared as any
# output is. Trailing blanks are not compared, since pages do not keep them.
#
# Where README.md is checked, it must also hold, as a line of its own, the test command of
# .ci/run, so that the set-up a newcomer runs is the one CI proves.
set -u
export LC_ALL=C.UTF-8
program=$(realpath "$1")
source=$(realpath "$2")
shift 2
mode=check
pages=()
for word in "$@"; do
    case $word in
    --print | --rewrite) mode=${word#--} ;;
    *) pages+=("$word") ;;
    esac
done
((${#pages[@]} > 0)) || pages=(README.md doc/nlnm-rms.1.in)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$program" "$work/bin/nlnm-rms"

# Reads PAGE (kind md or man) and writes into FOLDER: script.sh, which runs the page's commands
# with a marker line before each command's output; expected.N, the output the page shows for
# command N; index, a line "N<TAB>LINE<TAB>COUNT<TAB>COMMAND" per command (LINE the command's
# line in the page, COUNT its output lines); lint, a line per fault of the page's form.
extract() {
    awk -v kind="$2" -v dir="$3" '
    function fault(message) { printf "%s:%d: %s\n", page, NR, message > (dir "/lint") }
    # The text of a groff line in no-fill mode, escapes undone; at an escape it does not know, a
    # fault and the text up to there.
    function unescape(s,    out, c, name, i) {
        out = ""
        while ((i = index(s, "\\")) > 0) {
            out = out substr(s, 1, i - 1)
            c = substr(s, i + 1, 1)
            s = substr(s, i + 2)
            if (c == "-") out = out "-"
            else if (c == "e") out = out "\\"
            else if (c == "&") out = out ""
            else if (c == "(") {
                name = substr(s, 1, 2); s = substr(s, 3)
                if (name == "aq") out = out "\047"
                else if (name == "dq") out = out "\""
                else if (name == "ti") out = out "~"
                else if (name == "ha") out = out "^"
                else if (name == "rs") out = out "\\"
                else { fault("an escape \\(" name " that the examples check does not read"); return out }
            } else { fault("an escape \\" c " that the examples check does not read"); return out }
        }
        return out s
    }
    function close_command() {
        if (open) {
            open = 0
            printf "%d\t%d\t%d\t%s\n", command, command_line, count, command_text > (dir "/index")
            close(dir "/expected." command)
        }
    }
    function end_block() { close_command(); running = 0; fenced = 0; block_kind = "" }
    # One line of an example block: a command, or a line of the last command'"'"'s output.
    function example_line(text) {
        if (substr(text, 1, 2) == "$ ") {
            close_command()
            command++
            open = 1
            command_line = NR
            command_text = substr(text, 3)
            count = 0
            printf "" > (dir "/expected." command)
            emit_command(command_text)
        } else if (command < first_of_block) {
            fault("an example must start with a command, a line starting with \"$ \"")
        } else {
            print text > (dir "/expected." command)
            count++
        }
    }
    function emit_command(text,    file) {
        script = dir "/script.sh"
        printf "printf \047\\036%%s\\036\\n\047 %d\n", command > script
        if (text ~ /^cat +[^ ;|&<>$*?\047"`\\]+$/) {
            file = text; sub(/^cat +/, "", file)
            printf "[ -e %s ] || cp \"%s/expected.%d\" %s\n", file, dir, command, file > script
        }
        printf "{ %s\n} < \"%s\" 2>&1\n", text, stdin > script
    }
    function start_example() {
        running = 1
        first_of_block = command + 1
        command_line = 0
        if (answers != "") { stdin = answers; answers = "" } else stdin = "/dev/null"
    }
    BEGIN {
        page = ENVIRON["PAGE_NAME"]
        printf "" > (dir "/index"); printf "" > (dir "/lint"); printf "" > (dir "/script.sh")
        blocks = 0
    }
    kind == "md" && in_answers {
        if ($0 == "-->") { in_answers = 0; close(answers) }
        else print > answers
        next
    }
    kind == "md" && !fenced && $0 == "<!-- answers" {
        blocks++
        answers = dir "/answers." blocks
        printf "" > answers
        in_answers = 1
        next
    }
    kind == "md" && !fenced && /^ *```/ {
        fence_indent = match($0, /```/) - 1
        block_kind = substr($0, fence_indent + 4)
        sub(/ .*/, "", block_kind)
        fenced = 1
        previous = $0
        if (block_kind == "console") start_example()
        else {
            if (answers != "") fault("answers for a block that is not of kind console")
            answers = ""
            if (block_kind !~ /^(sh|text|python|pycon)$/)
                fault("a code block of kind \"" block_kind "\": console (run), sh, text, python or pycon")
        }
        next
    }
    kind == "md" && fenced && /^ *```$/ { end_block(); previous = $0; next }
    kind == "md" && fenced {
        text = $0
        for (k = 0; k < fence_indent && substr(text, 1, 1) == " "; k++) text = substr(text, 2)
        if (block_kind == "console") example_line(text)
        else if (substr(text, 1, 2) == "$ ")
            fault("a command and its output in a block of kind " block_kind ", which is not run: make it console")
        next
    }
    kind == "md" && /^(    |\t)/ && previous ~ /^[ \t]*$/ && !in_indented {
        fault("an indented code block: fence it and name its kind (console, sh, text, python, pycon)")
        in_indented = 1
    }
    kind == "md" { previous = $0; if ($0 !~ /^(    |\t)/ && $0 !~ /^[ \t]*$/) in_indented = 0; next }

    kind == "man" && /^\.(nf|EX)/ { nofill = 1; nofill_first = 1; next }
    kind == "man" && /^\.(fi|EE)/ { if (running) end_block(); nofill = 0; next }
    kind == "man" && nofill {
        if (nofill_first) {
            nofill_first = 0
            if ($0 ~ /^\$ /) start_example()
        }
        if (!running) { if ($0 ~ /^\$ /) fault("a command in a no-fill block that does not start with one"); next }
        if ($0 ~ /^[.\047]/) { fault("a request inside an example"); next }
        example_line(unescape($0))
        next
    }
    END {
        if (fenced) fault("a code block is not closed")
        if (running) end_block()
        if (in_answers) fault("an answers comment is not closed")
    }' "$1"
}

# Splits the output of a page's script at its markers into FOLDER/actual.N.
split_actual() {
    awk -v dir="$1" '
    {
        if ((at = index($0, "\036")) > 0) {
            if (at > 1 && file != "") print substr($0, 1, at - 1) > file
            if (file != "") close(file)
            n = substr($0, at + 1); sub(/\036.*/, "", n)
            file = dir "/actual." n
            printf "" > file
            next
        }
        if (file != "") print > file
    }'
}

# A command's output as the page writes it: for the man page, groff-escaped.
page_form() {
    if [[ $1 == man ]]; then
        sed -e 's/[[:space:]]*$//' -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/'/\\\\(aq/g" \
            -e 's/^\./\\\&./'
    else
        sed -e 's/[[:space:]]*$//'
    fi
}

failures=0
mismatches=0
for page in "${pages[@]}"; do
    kind=md
    [[ $page == *.md ]] || kind=man
    folder=$work/${page//\//_}
    mkdir -p "$folder/scratch"
    cp -R "$source/doc" "$folder/scratch/doc"
    mkdir -p "$folder/scratch/tests"
    cp -R "$source/tests/records" "$folder/scratch/tests/records"
    PAGE_NAME=$page extract "$source/$page" "$kind" "$folder"
    if [[ -s $folder/lint ]]; then
        echo "FAILED: $page: the form of its code blocks:"
        sed 's/^/  /' "$folder/lint"
        failures=$((failures + 1))
        continue
    fi
    if [[ ! -s $folder/index ]]; then
        echo "FAILED: $page: no examples found"
        failures=$((failures + 1))
        continue
    fi
    (cd "$folder/scratch" && PATH=$work/bin:$PATH timeout 120 bash "$folder/script.sh") \
        | split_actual "$folder"
    while IFS=$'\t' read -r n line count command; do
        actual=$folder/actual.$n
        [[ -e $actual ]] || : > "$actual"
        case $mode in
        print)
            printf '==> %s:%d: $ %s\n' "$page" "$line" "$command"
            page_form "$kind" < "$actual"
            continue
            ;;
        rewrite)
            page_form "$kind" < "$actual" > "$folder/page.$n"
            continue
            ;;
        esac
        if ! diff <(sed 's/[[:space:]]*$//' "$folder/expected.$n") \
            <(sed 's/[[:space:]]*$//' "$actual") > /dev/null; then
            echo "FAILED: $page:$line: \$ $command"
            diff --unchanged-line-format= --old-line-format=$'-%dn\t%l\n' \
                --new-line-format=$'+%dn\t%l\n' \
                <(sed 's/[[:space:]]*$//' "$folder/expected.$n") \
                <(sed 's/[[:space:]]*$//' "$actual") |
                awk -F'\t' -v page="$page" -v line="$line" '
                    function show(label) { printf "  %-28s %s\n", label, substr($0, index($0, "\t") + 1) }
                    /^-/ { show(sprintf("%s:%d shows:", page, line + substr($1, 2))) }
                    /^\+/ { show(sprintf("its output line %d is:", substr($1, 2))) }'
            failures=$((failures + 1))
            mismatches=$((mismatches + 1))
        fi
    done < "$folder/index"
    if [[ $mode == rewrite ]]; then
        awk -v dir="$folder" '
            FNR == NR { start[$2] = $1; count[$1] = $3; next }
            skip > 0 { skip--; next }
            {
                print
                if (FNR in start) {
                    n = start[FNR]
                    file = dir "/page." n
                    while ((getline text < file) > 0) print text
                    close(file)
                    skip = count[n]
                }
            }' FS='\t' "$folder/index" "$source/$page" > "$folder/rewritten"
        if ! cmp -s "$folder/rewritten" "$source/$page"; then
            cp "$folder/rewritten" "$source/$page"
            echo "rewrote $page"
        fi
    fi
done
# README's set-up command ends in the test command that CI runs, so that what a newcomer runs
# is what CI proves.
if [[ $mode == check && -f $source/.ci/run ]] && [[ " ${pages[*]} " == *" README.md "* ]]; then
    ci_command=$(grep -m 1 'ctest --test-dir build ' "$source/.ci/run" | sed 's/^[[:space:]]*//')
    if [[ -z $ci_command ]] ||
        ! sed 's/^[[:space:]]*//' "$source/README.md" | grep -qxF -- "$ci_command"; then
        echo "FAILED: README.md does not give .ci/run's test command: ${ci_command:-none found}"
        failures=$((failures + 1))
    fi
fi
if ((failures > 0)); then
    if ((mismatches > 0)); then
        echo "Where the program is right and the page is old, refresh the pages and read the diff:"
        echo "  bash $0 $program $source --rewrite && git -C $source diff"
        echo "(--print in place of --rewrite shows the outputs without writing them.)"
    fi
    exit 1
fi
if [[ $mode == check ]]; then
    echo "examples: every example of ${pages[*]} gives what its page shows"
fi
