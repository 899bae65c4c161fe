// Writes a pair of text files for bench/compare-peers.sh, quickly enough for 10,000,000 lines.
//
//   gen-pair changed LINES PERCENT SEED FILE1 FILE2
//       FILE2 is FILE1 with PERCENT % of its lines changed: half replaced, a quarter deleted,
//       a quarter with a new line inserted before. Lines are 40-60 characters of a-z and blanks.
//   gen-pair moved LINES PERCENT SEED FILE1 FILE2
//       as changed, and then 100 blocks of 5-20 lines of FILE2 taken out and put back elsewhere.
//   gen-pair pool LINES DISTINCT SEED FILE1 FILE2
//       both files are LINES lines drawn at random, each on its own, from the same DISTINCT
//       lines (repetitive logs, CSV columns).
//   gen-pair source LINES PERCENT SEED FILE1 FILE2
//       two unrelated source-like texts of LINES lines each: PERCENT % of the lines are short
//       common ones (braces, blank lines, `return 0;`, `break;` ...), the others statements with
//       identifiers of their own, so that the two files share only the short lines.
//   gen-pair edited LINES PERCENT SEED FILE1 FILE2
//       a source-like text (30 % short common lines, repeated all over) and the same text with
//       PERCENT % of its lines changed as in changed: the kind of pair a source file's versions make.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Random { // xorshift64*: fast and the same on every machine
    std::uint64_t s;
    std::uint64_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1DULL;
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

void line(Random& r, std::string& out)
{
    const int len = 40 + static_cast<int>(r.unit() * 21);
    for (int i = 0; i < len; ++i)
        out += r.unit() < 0.17 ? ' ' : static_cast<char>('a' + static_cast<int>(r.unit() * 26));
    out += '\n';
}

class Out {
public:
    explicit Out(const char* name) : f(std::fopen(name, "wb"))
    {
        if (!f) {
            std::perror(name);
            std::exit(1);
        }
    }
    ~Out()
    {
        flush();
        std::fclose(f);
    }
    std::string buf;
    void maybeFlush()
    {
        if (buf.size() > (1 << 20))
            flush();
    }

private:
    void flush()
    {
        std::fwrite(buf.data(), 1, buf.size(), f);
        buf.clear();
    }
    std::FILE* f;
};

// a statement with identifiers drawn from a space so large that they almost never repeat
void statement(Random& r, std::string& out)
{
    static const char* const kinds[] = {"int", "auto", "double", "const char*", "std::size_t"};
    auto name = [&r](std::string& o) {
        const int len = 4 + static_cast<int>(r.unit() * 8);
        for (int i = 0; i < len; ++i)
            o += static_cast<char>('a' + static_cast<int>(r.unit() * 26));
    };
    const int indent = 4 * (1 + static_cast<int>(r.unit() * 3));
    out.append(static_cast<std::size_t>(indent), ' ');
    const double c = r.unit();
    if (c < 0.4) {
        out += kinds[static_cast<int>(r.unit() * 5)];
        out += ' ';
        name(out);
        out += " = ";
        name(out);
        out += '(';
        name(out);
        out += ", " + std::to_string(r.next() % 1000) + ");";
    } else if (c < 0.7) {
        name(out);
        out += '.';
        name(out);
        out += '(';
        name(out);
        out += ");";
    } else if (c < 0.85) {
        out += "if (";
        name(out);
        out += " > " + std::to_string(r.next() % 100) + ") {";
    } else {
        out += "for (int i = 0; i < ";
        name(out);
        out += "; ++i) {";
    }
    out += '\n';
}

void sourceLine(Random& r, double percent, std::string& out)
{
    static const char* const common[] = {"}\n",
                                         "\n",
                                         "    }\n",
                                         "{\n",
                                         "        }\n",
                                         "    return 0;\n",
                                         "        break;\n",
                                         "    } else {\n",
                                         "#endif\n",
                                         "    return true;\n"};
    if (r.unit() * 100 < percent)
        out += common[static_cast<int>(r.unit() * r.unit() * 10)]; // the first ones most often
    else
        statement(r, out);
}

void sourceText(Random& r, long n, double percent, Out& o)
{
    for (long i = 0; i < n; ++i) {
        sourceLine(r, percent, o.buf);
        o.maybeFlush();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool moved = argc == 7 && std::strcmp(argv[1], "moved") == 0;
    const bool edited = argc == 7 && std::strcmp(argv[1], "edited") == 0;
    if (argc != 7 || (std::strcmp(argv[1], "changed") != 0 && std::strcmp(argv[1], "pool") != 0 && !moved && !edited &&
                      std::strcmp(argv[1], "source") != 0)) {
        std::fprintf(stderr, "usage: %s changed|moved|pool|source|edited LINES PERCENT|DISTINCT SEED FILE1 FILE2\n",
                     argv[0]);
        return 2;
    }
    const long n = std::atol(argv[2]);
    const double param = std::atof(argv[3]);
    Random r{0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(std::atol(argv[4]))};
    Out a(argv[5]), b(argv[6]);
    if (std::strcmp(argv[1], "source") == 0) {
        sourceText(r, n, param, a);
        Random other{r.next() ^ 0xD1B54A32D192ED03ULL}; // the second text owes nothing to the first
        sourceText(other, n, param, b);
        return 0;
    }
    if (std::strcmp(argv[1], "pool") == 0) {
        std::vector<std::string> pool(static_cast<std::size_t>(param));
        for (std::string& p : pool)
            line(r, p);
        for (Out* o : {&a, &b})
            for (long i = 0; i < n; ++i) {
                o->buf += pool[static_cast<std::size_t>(r.unit() * static_cast<double>(pool.size()))];
                o->maybeFlush();
            }
        return 0;
    }
    // a new line of the pair's kind
    auto make = [&r, edited](std::string& out) {
        if (edited)
            sourceLine(r, 30, out);
        else
            line(r, out);
    };
    std::string l;
    for (long i = 0; i < n; ++i) {
        l.clear();
        make(l);
        a.buf += l;
        if (r.unit() * 100 < param) {
            const double c = r.unit();
            if (c < 0.5) {
                make(b.buf);
            } else if (c >= 0.75) {
                make(b.buf);
                b.buf += l;
            }
        } else {
            b.buf += l;
        }
        a.maybeFlush();
        if (!moved)
            b.maybeFlush();
    }
    if (moved) { // FILE2 is still whole in its buffer
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; at < b.buf.size(); at = end + 1) {
            end = b.buf.find('\n', at);
            lines.push_back(b.buf.substr(at, end - at + 1));
        }
        for (int m = 0; m < 100; ++m) {
            const std::size_t size = 5 + static_cast<std::size_t>(r.unit() * 16);
            const auto from = static_cast<std::ptrdiff_t>(r.unit() * static_cast<double>(lines.size() - size));
            std::vector<std::string> block(lines.begin() + from,
                                           lines.begin() + from + static_cast<std::ptrdiff_t>(size));
            lines.erase(lines.begin() + from, lines.begin() + from + static_cast<std::ptrdiff_t>(size));
            const auto to = static_cast<std::ptrdiff_t>(r.unit() * static_cast<double>(lines.size()));
            lines.insert(lines.begin() + to, block.begin(), block.end());
        }
        b.buf.clear();
        for (const std::string& l : lines) {
            b.buf += l;
            b.maybeFlush();
        }
    }
    return 0;
}
