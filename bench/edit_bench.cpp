// The fill and save commands on real files, without the terminal, each
// beside a reference run in the same repetition:
//   - fill of 1 GiB the way the l command does it (old bytes kept in the
//     undo store, undo entry, window-by-window stores), and the undo of that
//     fill, each beside dd writing as many zero bytes into the file;
//   - save with backup of a 1 GiB file with one changed byte, as s then y
//     does it, beside cp --sparse=auto FILE FILE~, and beside that cp
//     followed by sync FILE~ (the save flushes too); both start with the
//     file clean in the page cache and no FILE~;
//   - save with backup of a 64 GiB sparse file holding 1 MiB of data, one
//     byte changed, beside the same save of a 1 MiB file, with the blocks
//     the backup takes against the file's, and the peak resident memory of
//     the process after all the saves;
//   - fill from 0 to 32 GiB of a 64 GiB sparse file with 0x55, once, in a
//     child process whose peak resident memory is measured, with the space
//     its undo copy took (skipped, saying why, without room for 32 GiB).
// Dirty pages are flushed before every timed step, so that one step's
// write-back does not land on the next. The files hold pseudo-random bytes
// (a sparse file would make the copies cheaper than real data); they live
// in a directory of $TMPDIR (or /tmp) that is removed at the end, also when
// the run is interrupted.
//
//   edit_bench [-n RUNS] [--benchmark_... flags of Google Benchmark]
//
// -n is the number of runs of each pair (default 5; the medians count).
#include "bench_util.h"
#include "gbench.h"

#include "commands/edit.h"
#include "core/editor.h"
#include "filemap/filemap.h"
#include "filemap/range.h"
#include "filemap/save.h"
#include "filemap/undo_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int64_t MIB = 1 << 20;
constexpr int64_t FILL_SIZE = 1024 * MIB;
constexpr int64_t SAVE_SIZE = 1024 * MIB;
constexpr int64_t SPARSE_SIZE = 64 * 1024 * MIB;
constexpr int64_t BIG_FILL = 32 * 1024 * MIB;

// KiB allocated to path.
double allocated_kib(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_blocks) / 2 : -1;
}

// A 64 GiB file whose only data is 1 MiB of random bytes in the middle.
void write_sparse_file(const std::string &path)
{
    std::string data = path + ".data";
    bench_write_random_file(data, MIB, 0);
    int in = open(data.c_str(), O_RDONLY), out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string buf(static_cast<size_t>(MIB), '\0');
    if (in < 0 || out < 0 || read(in, buf.data(), buf.size()) != MIB ||
        pwrite(out, buf.data(), buf.size(), SPARSE_SIZE / 2) != MIB || ftruncate(out, SPARSE_SIZE) != 0) {
        perror(path.c_str());
        bench_cleanup();
        exit(1);
    }
    close(in);
    close(out);
    unlink(data.c_str());
}

// The editor record as start-up leaves it for this file.
void open_edited(const std::string &path, int64_t size)
{
    editor.prog_name = "edit_bench";
    editor.file_path = path;
    editor.fd = open(path.c_str(), O_RDWR);
    if (editor.fd < 0) {
        perror(path.c_str());
        bench_cleanup();
        exit(1);
    }
    editor.file_size = size;
    editor.window_size = filemap_window_size_for_page(sysconf(_SC_PAGESIZE));
    editor.last_window = 0;
    editor.modified = 0;
    make_backup_files = 1;
    advance_after_edit = 1;
    map_window_at(0);
}

// Drops the windows (dirty ones unwritten, as quitting without saving
// would) and the undo entries, and closes the file.
void close_edited()
{
    for (const map_window &w : editor.windows)
        munmap(w.data, static_cast<size_t>(w.length));
    editor.windows.clear();
    for (undo_entry &u : editor.undo)
        undo_store_release(&u.saved);
    editor.undo.clear();
    close(editor.fd);
}

// What the 32 GiB fill measured, or why it did not run.
struct big_fill_result {
    double seconds = 0;
    double peak_kib = 0;     // peak resident memory of the process
    double undo_kib = 0;     // disk the undo copy took
    int outcome = -1;        // fill_outcome
    char skipped[160] = "";  // the reason when it did not run
};

// Fills 0..32 GiB of a 64 GiB sparse file with 0x55 in a child process
// (so that its peak resident memory is the fill's, not the benchmark's),
// after checking that the file system has room for the filled half.
big_fill_result run_big_fill(const std::string &path)
{
    big_fill_result r;
    std::string dir = path.substr(0, path.rfind('/'));
    struct statvfs vfs;
    if (statvfs(dir.c_str(), &vfs) != 0) {
        snprintf(r.skipped, sizeof r.skipped, "statvfs(%s) failed", dir.c_str());
        return r;
    }
    double room = static_cast<double>(vfs.f_bavail) * static_cast<double>(vfs.f_frsize);
    // The undo copy of a hole is a hole: only the filled bytes need room.
    if (room < static_cast<double>(BIG_FILL + 1024 * MIB)) {
        snprintf(r.skipped, sizeof r.skipped, "%.1f GiB free in %s, 33 GiB needed", room / (1024.0 * MIB),
                 dir.c_str());
        return r;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, SPARSE_SIZE) != 0) {
        snprintf(r.skipped, sizeof r.skipped, "cannot make %s", path.c_str());
        return r;
    }
    close(fd);
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0)
        return r;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fd[0]);
        // Start the peak over from this child's own pages where the
        // system allows it (ru_maxrss covers the child either way).
        int clear = open("/proc/self/clear_refs", O_WRONLY);
        if (clear >= 0) {
            if (write(clear, "5", 1) != 1) {
            }
            close(clear);
        }
        open_edited(path, SPARSE_SIZE);
        big_fill_result c;
        double t0 = bench_now();
        c.outcome = fill_apply(0, BIG_FILL - 1, 0x55);
        c.seconds = bench_now() - t0;
        c.undo_kib = static_cast<double>(undo_store_spill_allocated()) / 1024;
        struct rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        c.peak_kib = static_cast<double>(ru.ru_maxrss);
        if (write(pipe_fd[1], &c, sizeof c) != static_cast<ssize_t>(sizeof c))
            _exit(1);
        _exit(0);
    }
    close(pipe_fd[1]);
    if (pid < 0 || read(pipe_fd[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        snprintf(r.skipped, sizeof r.skipped, "the fill process failed");
    close(pipe_fd[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    unlink(path.c_str());
    return r;
}

// The 32 GiB fill's lines: its time and throughput beside dd's on 1 GiB,
// its peak memory and the space of its undo copy.
void report_big_fill(const big_fill_result &b, double dd_seconds)
{
    if (b.skipped[0]) {
        printf("fill 32 GiB of a 64 GiB sparse file: skipped: %s\n", b.skipped);
        return;
    }
    if (b.outcome != FILL_DONE) {
        printf("fill 32 GiB of a 64 GiB sparse file: did not complete (outcome %d)\n", b.outcome);
        return;
    }
    double gib_s = 32 / b.seconds, dd_gib_s = dd_seconds > 0 ? 1 / dd_seconds : 0;
    printf("%-24s %7.3f s   %.2f GiB/s beside dd's %.2f GiB/s on 1 GiB (%.2f of it); peak RSS %.0f KiB; "
           "undo copy %.0f KiB on disk\n",
           "fill 32 GiB (sparse)", b.seconds, gib_s, dd_gib_s, dd_gib_s > 0 ? gib_s / dd_gib_s : 0,
           b.peak_kib, b.undo_kib);
    bench_figure("fill_32GiB_sparse_GiB_per_s", gib_s, "GiB/s", dd_gib_s, "-");
    bench_figure("fill_32GiB_peak_rss", b.peak_kib, "KiB", 16384, "value<16384");
    bench_figure("fill_32GiB_undo_copy_allocated", b.undo_kib, "KiB", 0, "-");
}

double timed_fill(int64_t start, int64_t end, uint8_t value)
{
    double t0 = bench_now();
    fill_apply(start, end, value);
    return bench_now() - t0;
}

double timed_save(benchmark::State &state, int64_t offset, uint8_t value)
{
    push_undo(offset, 0, byte_at(offset), undo_copy{});
    set_byte_at(offset, value);
    double t0 = bench_now();
    int no_backup = make_backup_copy();
    int failed = no_backup ? 0 : save_file(0);
    double t = bench_now() - t0;
    if (failed || no_backup)
        state.SkipWithError(failed ? "the save failed" : "the backup was not written");
    return t;
}

void register_pairs(const std::string &dir, int runs)
{
    const std::string fill_path = dir + "/fill.bin";
    bench_register_pair("fill", runs, [fill_path](benchmark::State &state) {
        state.counters["ref"] =
            bench_run({"dd", "if=/dev/zero", "of=" + fill_path, "bs=1M",
                       "count=" + std::to_string(FILL_SIZE / MIB), "conv=notrunc", "status=none"});
        sync();
        open_edited(fill_path, FILL_SIZE);
        double t = timed_fill(0, FILL_SIZE - 1, 0xFF);
        const undo_entry &e = editor.undo.back();
        double t0 = bench_now();
        range_restore(e.start, e.end, &e.saved);
        state.counters["undo"] = bench_now() - t0;
        close_edited();
        sync();
        return t;
    });

    const std::string save_path = dir + "/save.bin";
    const std::string backup_path = save_path + "~";
    bench_register_pair("save", runs, [=](benchmark::State &state) {
        static int round = 0;
        double cp = bench_run({"cp", "--sparse=auto", save_path, backup_path});
        state.counters["ref"] = cp;
        state.counters["ref_flushed"] = cp + bench_run({"sync", backup_path});
        unlink(backup_path.c_str());
        sync();
        open_edited(save_path, SAVE_SIZE);
        double t = timed_save(state, 123456789, static_cast<uint8_t>(round++));
        close_edited();
        unlink(backup_path.c_str());
        sync();
        return t;
    });

    const std::string sparse_path = dir + "/sparse.bin";
    const std::string small_path = dir + "/small.bin";
    bench_register_pair("sparse", runs, [=](benchmark::State &state) {
        static int round = 0;
        open_edited(small_path, MIB);
        state.counters["ref"] = timed_save(state, 1000, static_cast<uint8_t>(round));
        close_edited();
        open_edited(sparse_path, SPARSE_SIZE);
        double t = timed_save(state, SPARSE_SIZE / 2 + 1000, static_cast<uint8_t>(round++));
        close_edited();
        state.counters["file_kib"] = allocated_kib(sparse_path);
        state.counters["backup_kib"] = allocated_kib(sparse_path + "~");
        return t;
    });
}

// The readable line and the FIGURE line of one figure against one reference.
void report(const std::string &name, const char *what, const bench_pair_result &r, const char *ref_counter,
            const char *ref_name, const char *target = "-")
{
    double ref = r.counters.at(ref_counter);
    printf("%-24s %7.3f s   %-22s %7.3f s   ratio %6.2f   (runs: %s s; reference %s s)\n", what, r.seconds,
           ref_name, ref, ref > 0 ? r.seconds / ref : 0, bench_spread(r.runs, "%.3f").c_str(),
           bench_spread(r.counter_runs.at(ref_counter), "%.3f").c_str());
    bench_figure(name, r.seconds, "s", ref, target);
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    int runs = 5;
    int c;
    while ((c = getopt(argc, argv, "n:")) != -1) {
        if (c != 'n') {
            fprintf(stderr, "usage: %s [-n RUNS]\n", argv[0]);
            return 2;
        }
        runs = std::max(1, atoi(optarg));
    }

    std::string dir = bench_scratch_dir("edit");
    for (const char *name : {"fill.bin", "save.bin", "save.bin~", "sparse.bin", "sparse.bin~", "small.bin",
                             "small.bin~", "sparse.bin.data", "big.bin"})
        bench_remove_later(dir + "/" + name);
    printf("edit_bench: fill of 1 GiB and save with backup of 1 GiB in %s\n", dir.c_str());
    fflush(stdout);
    // First, while the benchmark's own memory is small.
    big_fill_result big = run_big_fill(dir + "/big.bin");
    sync();
    bench_write_random_file(dir + "/fill.bin", FILL_SIZE, 0);
    bench_write_random_file(dir + "/save.bin", SAVE_SIZE, 0);
    bench_write_random_file(dir + "/small.bin", MIB, 0);
    write_sparse_file(dir + "/sparse.bin");
    sync();

    register_pairs(dir, runs);
    std::map<std::string, bench_pair_result> results = bench_run_pairs();
    for (const auto &[name, r] : results) {
        if (!r.error.empty()) {
            fprintf(stderr, "edit_bench: %s: %s\n", name.c_str(), r.error.c_str());
            bench_cleanup();
            return 1;
        }
    }
    printf("median of %d runs, each a reference and then the command\n", runs);
    if (results.count("fill")) {
        const bench_pair_result &r = results.at("fill");
        report("fill_1GiB", "fill 1 GiB", r, "ref", "dd into the file", "ratio<=4");
        double undo = r.counters.at("undo"), ref = r.counters.at("ref");
        printf("%-24s %7.3f s   %-22s %7.3f s   ratio %6.2f\n", "undo of that fill", undo, "dd into the file",
               ref, ref > 0 ? undo / ref : 0);
        bench_figure("undo_fill_1GiB", undo, "s", ref, "ratio<=4");
        report_big_fill(big, ref);
    }
    if (results.count("save")) {
        report("save_1GiB_backup", "save 1 GiB with backup", results.at("save"), "ref", "cp --sparse=auto");
        report("save_1GiB_backup_vs_flushed_cp", "", results.at("save"), "ref_flushed", "cp, then sync FILE~",
               "ratio<=1.1");
    }
    if (results.count("sparse")) {
        const bench_pair_result &r = results.at("sparse");
        report("save_64GiB_sparse_vs_1MiB", "save 64 GiB sparse", r, "ref", "save 1 MiB", "ratio<=3");
        double file = r.counters.at("file_kib"), backup = r.counters.at("backup_kib");
        printf("allocated: file %.0f KiB, backup %.0f KiB (du of both)\n", file, backup);
        bench_figure("save_64GiB_backup_allocated", backup, "KiB", file + 1024, "value<=ref");
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    bench_figure("save_peak_rss", static_cast<double>(ru.ru_maxrss), "KiB", 16384, "value<16384");
    bench_cleanup();
    return 0;
}
