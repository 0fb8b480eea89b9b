#!/usr/bin/env bash
# The formatters and linters, run by .ci/run: every finding is printed, then
# the script fails if there was any. Needs clang-format-14, black, flake8,
# ShellCheck, nodejs and npm (installed by .ci/run); ESLint comes from the
# npm registry at the versions of .ci/lint/package-lock.json.
#
#   1. clang-format-14 over every tracked C and C++ file (.clang-format)
#   2. black --check and flake8 over bindings/python, tests and bench
#      (pyproject.toml, .flake8)
#   3. ESLint over bindings/js and web (.ci/lint/eslint.config.mjs)
#   4. shellcheck over every shell script
#
# clang-tidy needs a configured build and runs in .ci/portability.sh.
set -uo pipefail
cd "$(dirname "$0")/.." || exit

failed=()

# Runs one linter, noting its name when it finds anything.
lint() {
    local name=$1
    shift
    echo "== $name"
    "$@" || failed+=("$name")
}

mapfile -t c_sources < <(git ls-files -- '*.c' '*.h' '*.cpp' '*.hpp' '*.cc')
lint clang-format clang-format-14 --dry-run -Werror "${c_sources[@]}"

python_trees=(bindings/python tests bench)
lint black black --check --quiet "${python_trees[@]}"
lint flake8 flake8 "${python_trees[@]}"

# Every tracked file that a shell runs: the .sh files and those whose first
# line names a shell.
shell_scripts() {
    git ls-files -z | while IFS= read -r -d '' file; do
        [[ -f $file ]] || continue
        if [[ $file == *.sh ]] || head -n 1 -- "$file" | grep -qE '^#!(/usr/bin/env |/usr)?/?(bin/)?(ba|da|k)?sh\b'; then
            printf '%s\n' "$file"
        fi
    done
}
mapfile -t scripts < <(shell_scripts)
lint shellcheck shellcheck "${scripts[@]}"

eslint() {
    (cd .ci/lint && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error) &&
        .ci/lint/node_modules/.bin/eslint --config .ci/lint/eslint.config.mjs \
            --max-warnings 0 bindings/js web
}
lint eslint eslint

if ((${#failed[@]})); then
    echo "lint: FAILED: ${failed[*]} (each finding is shown above)" >&2
    exit 1
fi
echo "lint: passed"
