// Throughput of the day analysis on a realistic mix of employee-days, single thread.
//
// Days: mostly 09:00-18:00 (starts staggered 07:00-09:00) with a lunch break, some
// night shifts 20:00-08:00, some days off with and without day-off overtime; 4 to 12
// door events a day with lateness, lunch exits, short and long absences, repeated
// swipes; recorded overtime before/after on some days, paid and unpaid leave passes on
// others.
//
// Three measurements over the same days:
//   Baseline      copy the day's events into a reused buffer, sort them and add up
//                 entry-exit pairs: the least any analysis of these rows has to do;
//   Analysis      CalcNormTime and Analysis, as the daily timesheet calls them;
//   AnalysisTexts the same, plus the diary texts of the errors (what a loader writes).
// Allocations are counted through malloc, so Qt's allocations count too.

#include "timesheet/dayanalyser.h"
#include "timesheet/normtime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

// ---- allocation counter ----

extern "C" {
// glibc's internal allocator entry points, which the overrides below forward to once they have
// counted a call.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {
std::atomic<uint64_t> gAllocs{0};
}

// Every malloc, calloc and realloc call adds one; relaxed ordering is enough because only totals
// taken between passes are read.
extern "C" void *malloc(size_t n)
{
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t a, size_t b)
{
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
extern "C" void *realloc(void *p, size_t n)
{
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
// free is not counted, so the counter measures acquisitions only.
extern "C" void free(void *p)
{
    __libc_free(p);
}

using namespace tabu;
using namespace tabu::timesheet;

namespace {

// One employee-day: the record and shift flags for CalcNormTime, plus the facts factsOf hands to
// the analyser.
struct BenchDay {
    DayRecord rec;
    ShiftFlags shift;
    AnalysisParams params;
    bool VIP = false, OUT_PERIM = false;
    std::vector<OvertimeRow> overtime;
    std::vector<LeavePassRow> passes;
    std::vector<DoorEvent> events;
};

// Two windows, 22:00–08:00 and 18:00–04:00, shared by CalcNormTime and every DayAnalyser.
const AddWindows kWindows{AddWindow::fromParams(true, Duration::hours(22), Duration::hours(8)),
                          AddWindow::fromParams(true, Duration::hours(18), Duration::hours(4))};

std::vector<BenchDay> makeDays(size_t count)
{
    // A fixed seed gives the same mix of days on every run.
    std::mt19937 rng(20240304);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](int percent) { return uni(1, 100) <= percent; };
    const Moment month = Moment::date(2024, 3, 1);

    std::vector<BenchDay> days(count);
    for (size_t i = 0; i < count; ++i) {
        BenchDay &d = days[i];
        DayRecord &r = d.rec;
        r.CodTab = 1;
        r.ID = int(i);
        // Days cycle through 1–28 March; day 8 is marked a holiday and day 7 the day before one.
        r.DR = month.addDays(int64_t(i % 28));
        r.iPIn = chance(50) ? 5 : 0;
        r.iTMax = 15;
        r.iROut = chance(50) ? 5 : 0;
        r.FHol = r.DR.day() == 8;
        r.FNextHol = r.DR.day() == 7;
        r.UpD = r.DR.day() == 30 ? -1 : 0;
        d.params.MultiIO = true;
        d.params.RIn = d.params.POut = true;
        d.params.TIn = d.params.TOut = 30;
        d.params.CalcNoExit = chance(30);
        d.VIP = chance(2);
        d.OUT_PERIM = chance(1);

        // Values 1–6 (6%) make a day off, 7–20 (14%) a night shift, and the remaining 80% a day
        // shift.
        const int kind = uni(1, 100);
        if (kind <= 6) { // day off
            // DBegin equal to EndD marks a day off; the working test below relies on EndD >
            // DBegin.
            r.DBegin = r.EndD = r.DR;
            if (chance(40)) {
                const Moment ob = r.DR + Duration::hours(uni(8, 10));
                d.overtime.push_back({OvertimeRow::DayOff, ob, ob + Duration::hours(4), chance(50)});
            }
        } else if (kind <= 20) { // night shift
            r.DBegin = r.DR + Duration::hours(20);
            r.EndD = r.DBegin + Duration::hours(12);
            r.DN = r.DR.addDays(1);
            r.DK = r.DN + Duration::minutes(30);
            r.DN2 = r.DK2 = r.DN;
        } else {
            // Starts at 07:00, 08:00 or 09:00 and lasts 9 hours. For example, a start at 08:00
            // gives a break of 12:00–13:00 and an end at 17:00.
            r.DBegin = r.DR + Duration::hours(uni(7, 9));
            r.EndD = r.DBegin + Duration::hours(9);
            r.DN = r.DBegin + Duration::hours(4);
            r.DK = r.DN + Duration::hours(1);
            r.DN2 = r.DK2 = r.DN;
        }
        const bool working = r.EndD > r.DBegin;
        if (working && chance(8))
            d.overtime.push_back({OvertimeRow::AfterEnd, r.EndD, r.EndD + Duration::hours(uni(1, 3)), chance(50)});
        if (working && chance(4))
            d.overtime.push_back({OvertimeRow::BeforeStart, r.DBegin - Duration::hours(2), r.DBegin, chance(50)});
        if (working && chance(5)) {
            const Moment pb = r.DBegin + Duration::minutes(uni(60, 300));
            d.passes.push_back({pb, pb + Duration::minutes(uni(30, 180)), uint8_t(chance(50))});
        }

        // Door events: 4 to 12 a day, a few percent absent.
        const Moment from = working ? r.DBegin : (d.overtime.empty() ? r.DR + Duration::hours(10) : d.overtime[0].DatBeg);
        const Moment to = working ? r.EndD : from + Duration::hours(4);
        // 3% of days get no events at all. The day stays in the set with its overtime and passes.
        if (chance(3))
            continue;
        // The first entry is 6–40 minutes late on 6% of days; otherwise it falls between 25
        // minutes early and 3 minutes late, plus random seconds.
        Moment t = from + Duration::minutes(chance(6) ? uni(6, 40) : uni(-25, 3)) + Duration::seconds(uni(0, 59));
        const int pairs = uni(2, 6);
        const Duration span = to - from;
        for (int p = 0; p < pairs; ++p) {
            d.events.push_back({t, DoorEvent::kEntry});
            if (chance(1))
                d.events.push_back({t + Duration::seconds(4), DoorEvent::kEntry}); // repeated swipe
            // The last exit lands near the span's end. Earlier exits fall one share of the span
            // after their entry, less up to 10 minutes, for example every 3 hours for a 9-hour
            // span with 3 pairs.
            const Moment out = p + 1 == pairs
                ? to + Duration::minutes(chance(8) ? uni(-90, -10) : uni(-3, 25))
                : t + Duration::ms(span.msecs() / pairs) - Duration::minutes(uni(0, 10));
            // On 4% of days the loop stops after the last entry, so the day ends inside.
            if (p + 1 == pairs && chance(4))
                break; // last exit missing
            d.events.push_back({out, DoorEvent::kExit});
            // Gaps between exit and the next entry are 2–14 minutes 92% of the time, otherwise
            // 16–50.
            t = out + Duration::minutes(chance(92) ? uni(2, 14) : uni(16, 50));
        }
    }
    return days;
}

const std::vector<BenchDay> &days()
{
    // Built on the first call, which describeMix makes, so generating the days is never timed.
    static const std::vector<BenchDay> d = makeDays(10'000);
    return d;
}

// Copies the vectors on every call, so these copies count in the analysis's time and allocations.
DayFacts factsOf(const BenchDay &d)
{
    DayFacts f;
    f.params = d.params;
    f.VIP = d.VIP;
    f.OUT_PERIM = d.OUT_PERIM;
    f.overtime = d.overtime;
    f.leavePasses = d.passes;
    f.events = d.events;
    return f;
}

// Rates are per employee-day. The errors counter appears only when nonzero, so the baseline shows
// none.
void reportPerDay(benchmark::State &state, uint64_t allocs, size_t daysDone, size_t errors)
{
    state.SetItemsProcessed(int64_t(daysDone));
    state.counters["allocs/day"] = double(allocs) / double(daysDone);
    if (errors)
        state.counters["errors/day"] = double(errors) / double(daysDone);
}

void BM_Baseline(benchmark::State &state)
{
    const auto &all = days();
    // Reused across days and passes, so assign allocates only when a day has more events than any
    // before it.
    std::vector<DoorEvent> buf;
    size_t done = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        // Only allocations made during the passes themselves are counted.
        const uint64_t a0 = gAllocs.load();
        for (const BenchDay &d : all) {
            buf.assign(d.events.begin(), d.events.end());
            std::sort(buf.begin(), buf.end(), [](const DoorEvent &a, const DoorEvent &b) { return a.DT < b.DT; });
            Duration worked;
            Moment in;
            // Each exit adds the time since the latest entry. in is not cleared after an exit, and
            // exits before any entry are skipped by the isZero test.
            for (const DoorEvent &e : buf) {
                if (e.EV_N == DoorEvent::kEntry)
                    in = e.DT;
                else if (!in.isZero())
                    worked += e.DT - in;
            }
            benchmark::DoNotOptimize(worked);
        }
        allocs += gAllocs.load() - a0;
        done += all.size();
    }
    reportPerDay(state, allocs, done, 0);
}

void runAnalysis(benchmark::State &state, bool texts)
{
    const auto &all = days();
    // The analyser and result are reused across all days and passes, as the daily timesheet would
    // reuse them.
    DayAnalyser analyser(kWindows);
    DayResult out;
    size_t done = 0, errors = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        const uint64_t a0 = gAllocs.load();
        for (const BenchDay &d : all) {
            const NormTime n = CalcNormTime(d.rec.DR, d.rec.DBegin, d.rec.EndD, d.rec.DN, d.rec.DK,
                                            d.rec.DN2, d.rec.DK2, d.rec.UpD, d.shift, d.rec.FHol,
                                            d.rec.FNextHol, kWindows);
            // A copy of the record takes the norms, because the stored day is const.
            DayRecord rec = d.rec;
            rec.NNight = n.NNight;
            rec.NEven = n.NEven;
            rec.NHol = n.NHol;
            analyser.Analysis(rec, factsOf(d), out);
            errors += out.errors.size();
            // Only BM_AnalysisTexts formats the diary texts; BM_Analysis stops at the error list.
            if (texts) {
                for (const DayError &e : out.errors)
                    benchmark::DoNotOptimize(dayErrorText(e, rec.DR));
            }
            benchmark::DoNotOptimize(out.PDur);
        }
        allocs += gAllocs.load() - a0;
        done += all.size();
    }
    reportPerDay(state, allocs, done, errors);
}

void BM_Analysis(benchmark::State &state) { runAnalysis(state, false); }
void BM_AnalysisTexts(benchmark::State &state) { runAnalysis(state, true); }

BENCHMARK(BM_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisTexts)->Unit(benchmark::kMillisecond);

// Console output plus, at the end, each measurement's rate against the baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one rate per function: a single run's rate, or the median aggregate when there are
    // repetitions. Later entries overwrite earlier ones under the same name.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // A single run's rate, or the median of repetitions when there are several.
        for (const Run &r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median)
                continue;
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end())
                rates_[r.run_name.function_name] = it->second.value;
        }
    }
    // Printed after the console table. The ratio is added only when a baseline rate was recorded
    // and is positive.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto base = rates_.find("BM_Baseline");
        std::printf("\nemployee-days per second (10,000 days a pass):\n");
        for (const auto &[name, rate] : rates_) {
            std::printf("  %-18s %12.0f", name.c_str(), rate);
            if (base != rates_.end() && base->second > 0)
                std::printf("   %.2f x the baseline's rate", rate / base->second);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> rates_;
};

} // namespace

// What the mix holds: share of days with each kind of diary error.
void describeMix()
{
    // Labels are indexed by e.kind, in the order of the error kinds counted below.
    const char *names[] = {"несколько входов", "несколько выходов", "неявка", "ранний приход",
                           "только ранний визит", "нет первого входа", "опоздание", "поздний уход",
                           "нет последнего выхода", "ранний уход", "нет выхода", "отсутствие"};
    size_t counts[std::size(names)] = {};
    DayAnalyser analyser(kWindows);
    DayResult out;
    size_t events = 0;
    for (const BenchDay &d : days()) {
        // Unlike runAnalysis, the record goes in without the norms from CalcNormTime.
        analyser.Analysis(d.rec, factsOf(d), out);
        events += d.events.size();
        for (const DayError &e : out.errors)
            ++counts[e.kind];
    }
    std::printf("mix: %zu days, %.1f events a day; errors per 100 days:", days().size(),
                double(events) / double(days().size()));
    for (size_t i = 0; i < std::size(names); ++i)
        std::printf("%s %s %.1f", i ? "," : "", names[i], 100.0 * double(counts[i]) / double(days().size()));
    std::printf("\n\n");
}

int main(int argc, char **argv)
{
    // Initialize removes the benchmark flags from argc and argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    // Runs first, so days() is built here, outside any timed benchmark.
    describeMix();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
