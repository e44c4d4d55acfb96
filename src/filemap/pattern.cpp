// The pattern reader: items are read left to right, spaces between them
// skipped. A hexadecimal digit must be followed by a second one; "??"
// stands for one byte of any value; a quoted text adds its bytes, with \"
// and \\ as the only escapes. Anything else makes the pattern invalid.
#include "filemap/pattern.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void add(search_pattern *p, uint8_t value, bool fixed)
{
    p->bytes.push_back(value);
    p->fixed.push_back(fixed);
}

// Reads the quoted text that starts after the opening quote at *i; leaves
// *i after the closing quote. False for an unclosed, empty or badly escaped
// text.
bool read_quoted(std::string_view text, size_t *i, search_pattern *p)
{
    size_t start = p->bytes.size();
    size_t k = *i;
    for (;;) {
        if (k >= text.size())
            return false;
        char c = text[k++];
        if (c == '"')
            break;
        if (c == '\\') {
            if (k >= text.size() || (text[k] != '"' && text[k] != '\\'))
                return false;
            c = text[k++];
        }
        add(p, static_cast<uint8_t>(c), true);
    }
    *i = k;
    return p->bytes.size() > start;
}

// Reads one item at *i (not a blank); false when there is none.
bool read_item(std::string_view text, size_t *i, search_pattern *p)
{
    char c = text[*i];
    if (c == '"') {
        ++*i;
        return read_quoted(text, i, p);
    }
    if (*i + 1 >= text.size())
        return false;
    char d = text[*i + 1];
    *i += 2;
    if (c == '?' && d == '?') {
        add(p, 0, false);
        return true;
    }
    int hi = hex_value(c), lo = hex_value(d);
    if (hi < 0 || lo < 0)
        return false;
    add(p, static_cast<uint8_t>(hi * 16 + lo), true);
    return true;
}

}  // namespace

pattern_status pattern_parse(std::string_view text, search_pattern *out)
{
    search_pattern p;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && is_blank(text[i]))
            i++;
        if (i >= text.size())
            break;
        if (!read_item(text, &i, &p) || p.bytes.size() > PATTERN_MAX)
            return PATTERN_INVALID;
    }
    if (p.bytes.empty())
        return PATTERN_EMPTY;
    bool any_fixed = false;
    for (bool f : p.fixed)
        any_fixed = any_fixed || f;
    if (!any_fixed)
        return PATTERN_INVALID;
    *out = std::move(p);
    return PATTERN_OK;
}

void pattern_longest_run(const search_pattern &p, size_t *start, size_t *length)
{
    size_t best = 0, best_len = 0;
    for (size_t i = 0; i < p.fixed.size();) {
        if (!p.fixed[i]) {
            i++;
            continue;
        }
        size_t j = i;
        while (j < p.fixed.size() && p.fixed[j])
            j++;
        if (j - i > best_len) {
            best = i;
            best_len = j - i;
        }
        i = j;
    }
    *start = best;
    *length = best_len;
}
