// The spreadsheet module against bare libxlsxwriter and bare unpacking, on a report-sized
// sheet.
//
//   bench_xlsx [ROWS] [COLS] [ROUNDS]      default 10000 40 3
//
// The sheet: a bold header row, then ROWS rows of COLS columns cycling through a text
// that repeats (an event), a text unique to its row (a name), a number with "0.00" and a
// date-time with "dd.mm.yyyy hh:mm", every body cell with thin borders.
//
//   bare    libxlsxwriter: four formats made up front, one write call per cell, close
//   module  our workbook model filled cell by cell with styles, then writeWorkbook()
//           (temporary file, read-back check, fsync, rename); also split into build/write
//   read    readWorkbook() of the module's file, against unpacking every entry with libzip
//
// Each variant runs in a child process of its own, so that its peak memory can be told
// (peak resident set minus the resident set at its start); times are the median of the
// rounds, the variants taking turns.
#include "xlsx/reader.h"
#include "xlsx/writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tabu;
using namespace tabu::xlsx;

namespace {

int gRows = 10'000;
int gCols = 40;

const char *const kEvents[] = {"Регистрация в системе оператора", "Изменение рабочего графика",
                               "Ввод отсутствия по ув.причине", "Расчет табеля"};

QString cellText(int r, int c)
{
    if (c % 4 == 0)
        return QString::fromUtf8(kEvents[(r + c) % 4]);
    return QStringLiteral("Петренко Мар'яна Ивановна, таб. %1/%2").arg(r).arg(c);
}

double cellNumber(int r, int c) { return r * 0.25 + c; }
Moment cellMoment(int r, int c) { return Moment::dateTime(2024, 3, 1, 8, 0).addDays(r % 31) + Duration::minutes(c); }

double elapsed(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

long rssKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Result {
    double seconds = 0;
    double part1 = 0;     // module: building the model
    double part2 = 0;     // module: writing it
    long memKb = 0;
};

Result bare(const QString &path)
{
    QElapsedTimer t;
    t.start();
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Протокол");
    lxw_format *head = workbook_add_format(wb);
    format_set_bold(head);
    format_set_border(head, LXW_BORDER_THIN);
    lxw_format *text = workbook_add_format(wb);
    format_set_border(text, LXW_BORDER_THIN);
    lxw_format *num = workbook_add_format(wb);
    format_set_border(num, LXW_BORDER_THIN);
    format_set_num_format(num, "0.00");
    lxw_format *date = workbook_add_format(wb);
    format_set_border(date, LXW_BORDER_THIN);
    format_set_num_format(date, "dd.mm.yyyy hh:mm");
    for (int c = 0; c < gCols; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), QStringLiteral("Колонка %1").arg(c + 1).toUtf8().constData(), head);
    for (int r = 1; r <= gRows; ++r) {
        for (int c = 0; c < gCols; ++c) {
            switch (c % 4) {
            case 0:
            case 1:
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cellText(r, c).toUtf8().constData(), text);
                break;
            case 2:
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), cellNumber(r, c), num);
                break;
            default:
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c),
                                       double(cellMoment(r, c).msecs()) / 86'400'000.0, date);
            }
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        std::fprintf(stderr, "bare: close failed\n");
    return {elapsed(t), 0, 0, 0};
}

Result module(const QString &path)
{
    QElapsedTimer t;
    t.start();
    Workbook book;
    Sheet &s = book.addSheet(QStringLiteral("Протокол"));
    const Style text = Style().setBorders(Border::Thin);
    const Style head = Style(text).setBold();
    const Style num = Style(text).setNumberFormat(QStringLiteral("0.00"));
    const Style date = Style(text).setNumberFormat(QStringLiteral("dd.mm.yyyy hh:mm"));
    for (int c = 0; c < gCols; ++c)
        s.set(0, c, QStringLiteral("Колонка %1").arg(c + 1), head);
    for (int r = 1; r <= gRows; ++r) {
        for (int c = 0; c < gCols; ++c) {
            switch (c % 4) {
            case 0:
            case 1:
                s.set(r, c, cellText(r, c), text);
                break;
            case 2:
                s.set(r, c, cellNumber(r, c), num);
                break;
            default:
                s.set(r, c, cellMoment(r, c), date);
            }
        }
    }
    const double built = elapsed(t);
    writeWorkbook(book, path);
    const double total = elapsed(t);
    return {total, built, total - built, 0};
}

Result unzipAll(const QString &path)
{
    QElapsedTimer t;
    t.start();
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    std::vector<char> buf(1 << 16);
    qint64 bytes = 0;
    for (zip_int64_t i = 0; za && i < zip_get_num_entries(za, 0); ++i) {
        zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        zip_int64_t n;
        while (zf && (n = zip_fread(zf, buf.data(), buf.size())) > 0)
            bytes += n;
        if (zf)
            zip_fclose(zf);
    }
    if (za)
        zip_discard(za);
    if (bytes == 0)
        std::fprintf(stderr, "unzip: nothing read\n");
    return {elapsed(t), 0, 0, 0};
}

Result read(const QString &path)
{
    QElapsedTimer t;
    t.start();
    const Workbook book = readWorkbook(path);
    const Result r{elapsed(t), 0, 0, 0};
    if (book.sheet(0).value(gRows, gCols - 1).isEmpty())
        std::fprintf(stderr, "read: last cell missing\n");
    return r;
}

// Runs one variant in a child process; returns its time and its memory above its start.
Result inChild(Result (*fn)(const QString &), const QString &path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const long before = rssKb();
        Result r = fn(path);
        r.memKb = peakKb() - before;
        if (write(fds[1], &r, sizeof r) != sizeof r)
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    Result r;
    if (::read(fds[0], &r, sizeof r) != sizeof r)
        std::fprintf(stderr, "child gave no result\n");
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        gRows = std::max(1, atoi(argv[1]));
    if (argc > 2)
        gCols = std::clamp(atoi(argv[2]), 1, kMaxCols);
    const int rounds = argc > 3 ? std::max(1, atoi(argv[3])) : 3;

    QTemporaryDir dir;
    const QString barePath = dir.filePath(QStringLiteral("bare.xlsx"));
    const QString modulePath = dir.filePath(QStringLiteral("module.xlsx"));

    std::vector<double> tBare, tModule, tBuild, tWrite, tUnzip, tRead;
    long mBare = 0, mModule = 0, mUnzip = 0, mRead = 0;
    for (int i = 0; i < rounds; ++i) {
        const Result b = inChild(bare, barePath);
        const Result m = inChild(module, modulePath);
        const Result u = inChild(unzipAll, modulePath);
        const Result r = inChild(read, modulePath);
        tBare.push_back(b.seconds);
        tModule.push_back(m.seconds);
        tBuild.push_back(m.part1);
        tWrite.push_back(m.part2);
        tUnzip.push_back(u.seconds);
        tRead.push_back(r.seconds);
        mBare = std::max(mBare, b.memKb);
        mModule = std::max(mModule, m.memKb);
        mUnzip = std::max(mUnzip, u.memKb);
        mRead = std::max(mRead, r.memKb);
    }
    const double bareS = median(tBare), moduleS = median(tModule), unzipS = median(tUnzip), readS = median(tRead);
    std::printf("%d rows x %d columns, %d rounds (median)\n", gRows, gCols, rounds);
    std::printf("write  bare libxlsxwriter %7.3f s  %7.1f MB  file %lld KB\n", bareS, mBare / 1024.0,
                QFile(barePath).size() / 1024);
    std::printf("write  module            %7.3f s  %7.1f MB  file %lld KB  (model %.3f s, writeWorkbook %.3f s)\n",
                moduleS, mModule / 1024.0, QFile(modulePath).size() / 1024, median(tBuild), median(tWrite));
    std::printf("write  ratio module/bare  time %.2f  memory %.2f\n", moduleS / bareS, double(mModule) / double(mBare));
    std::printf("read   bare unzip         %7.3f s  %7.1f MB\n", unzipS, mUnzip / 1024.0);
    std::printf("read   readWorkbook       %7.3f s  %7.1f MB\n", readS, mRead / 1024.0);
    std::printf("read   ratio reader/unzip time %.2f\n", readS / unzipS);
    return 0;
}
