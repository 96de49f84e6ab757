# shellcheck shell=bash
# Sourced by scripts/check-package.sh and scripts/check-windows-package.sh:
# check_installed_docs DIR checks the documentation as a package installs it
# in DIR (share/doc/vesk7t, or doc on Windows):
#   - README.md is the user's: it names no path of the source tree (scripts/,
#     build/), and each of its links leads to a file beside it;
#   - each local link and picture of user-guide.html leads to a file in DIR,
#     and each #anchor to an id of the guide;
#   - no line of the guide's <pre> blocks is longer than 78 characters (as
#     shown: tags left out, an entity or a UTF-8 character counted once).
# Every problem is said on stderr; the status is 1 when there was one.
check_installed_docs() {
  local dir=$1 readme="$1/README.md" guide="$1/user-guide.html" problems=0 target
  for target in "${readme}" "${guide}"; do
    if [ ! -f "${target}" ]; then
      echo "${target} is not installed" >&2
      return 1
    fi
  done

  if grep -nE '(^|[^[:alnum:]_.-])(scripts|build)/' "${readme}" >&2; then
    echo "the installed README (${readme}, above) names paths of the source tree" >&2
    problems=1
  fi
  while read -r target; do
    if [ ! -f "${dir}/${target}" ]; then
      echo "the installed README links to ${target}, which is not installed beside it" >&2
      problems=1
    fi
  done < <(grep -o '](\([^):#]*\))' "${readme}" | sed 's/^](\(.*\))$/\1/' | sort -u)

  while read -r target; do
    case "${target}" in
      [a-zA-Z]*:*) ;;  # a scheme: http:, https:, mailto:
      '#'*)
        if ! grep -qF "id=\"${target#\#}\"" "${guide}"; then
          echo "the installed user guide links to ${target}, an id it does not have" >&2
          problems=1
        fi
        ;;
      *)
        target=${target%%#*}
        if [ ! -f "${dir}/${target}" ]; then
          echo "the installed user guide refers to ${target}, which is not installed beside it" >&2
          problems=1
        fi
        ;;
    esac
  done < <(grep -oE '(href|src)="[^"]*"' "${guide}" | sed -E 's/^(href|src)="(.*)"$/\2/' | sort -u)

  if ! LC_ALL=C awk -v most=78 '
      { start = 1 }
      !inside && match($0, /<pre[^>]*>/) { inside = 1; start = RSTART + RLENGTH }
      inside {
        text = substr($0, start)
        end = index(text, "</pre>")
        if (end) text = substr(text, 1, end - 1)
        line = text
        gsub(/<[^>]*>/, "", text)
        gsub(/&[#a-zA-Z0-9]+;/, "x", text)
        gsub(/[\200-\277]/, "", text)  # a UTF-8 character counts once
        if (length(text) > most) {
          printf "%s:%d: a <pre> line of %d characters (at most %d): %s\n",
                 FILENAME, FNR, length(text), most, line > "/dev/stderr"
          long = 1
        }
        if (end) inside = 0
      }
      END { exit long }' "${guide}"; then
    echo "the installed user guide has <pre> lines wider than the page (above)" >&2
    problems=1
  fi
  return "${problems}"
}
