# Sourced by the bench scripts that measure in rounds.
# "median (low to high)" of the numbers given, one a line.
spread() {
    sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
        printf "%.0f (%.0f to %.0f)", m, v[1], v[NR] }'
}
# The words of "$1", one a line.
values() { tr ' ' '\n' <<<"$1" | grep .; }
# Exits unless "$1" is a whole number of rounds.
check_rounds() { [[ "$1" =~ ^[1-9][0-9]*$ ]] || { echo "${0##*/}: ROUNDS must be a positive whole number" >&2; exit 2; }; }
