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

} // namespace

int main(int argc, char** argv)
{
    const bool moved = argc == 7 && std::strcmp(argv[1], "moved") == 0;
    if (argc != 7 || (std::strcmp(argv[1], "changed") != 0 && std::strcmp(argv[1], "pool") != 0 && !moved)) {
        std::fprintf(stderr, "usage: %s changed|moved|pool LINES PERCENT|DISTINCT SEED FILE1 FILE2\n", argv[0]);
        return 2;
    }
    const long n = std::atol(argv[2]);
    const double param = std::atof(argv[3]);
    Random r{0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(std::atol(argv[4]))};
    Out a(argv[5]), b(argv[6]);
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
    std::string l;
    for (long i = 0; i < n; ++i) {
        l.clear();
        line(r, l);
        a.buf += l;
        if (r.unit() * 100 < param) {
            const double c = r.unit();
            if (c < 0.5) {
                line(r, b.buf);
            } else if (c >= 0.75) {
                line(r, b.buf);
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
