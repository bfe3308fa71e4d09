#pragma once

#include "timesheet/daymodel.h"
#include "timesheet/intervals.h"

#include <vector>

namespace tabu::timesheet {

// The day analysis: judges one employee's door events and leave passes against the
// planned day and fills the timesheet figures, the flags and the day's errors.
//
// One object serves any number of employee-days, one at a time; it keeps its row
// buffers between calls, so a department calculation allocates only while the buffers
// grow to the largest day seen. Not thread-safe: use one object per thread.
class DayAnalyser {
public:
    DayAnalyser() = default;
    explicit DayAnalyser(const AddWindows &windows) : windows_(windows) {}

    // The program-wide night and evening windows (refreshed when parameters are saved).
    void setWindows(const AddWindows &windows) { windows_ = windows; }
    const AddWindows &windows() const { return windows_; }

    // Analyses the day `in` with `facts`; every output of `out` is overwritten (its error
    // list is cleared, keeping its capacity). With a trace, every decision is written to it.
    void Analysis(const DayRecord &in, const DayFacts &facts, DayResult &out,
                  AnalysisTrace *trace = nullptr);

private:
    // A row of the day as the passes read it: a door event, or the opening (EV_N 7) or
    // closing (EV_N 8) boundary of a leave pass, which carries the pass type.
    struct Row {
        Moment DT;
        uint8_t EV_N;
        int8_t TypePass; // -1 for a door event
        bool isBoundary() const { return TypePass >= 0; }
    };
    // Recorded overtime before the start or after the end of the planned day.
    struct OverSpan {
        bool on = false;
        bool byOrder = false;
        Moment beg, end;
    };
    // Working state of one analysis, by the names the rules use.
    struct State {
        Moment DBegin, EndD;
        Breaks breaks;
        Duration Break1, Break2, PlanNet, TolIn, TolOut, TMax;
        Duration NNight, NEven, NHol;
        bool NoNorm = false, HasOver = false, DayOffOrder = false;
        bool DayOffOver = false; // a day-off overtime row made the planned interval
        OverSpan OverBefore, OverAfter;
        Duration AccWork, AccNight, AccEven, AccHol, AccOver, AccOrder;
        Duration TotalBreak;
        // Where the main pass has got to: each moment is credited or judged as a gap
        // once, so a repeated exit or entry never counts the same time twice, and time
        // judged an absence is not credited later.
        Moment workTo, gapTo;
        size_t doorRows = 0; // rows_ that are door events (they come first until sorted)
        // The arrival as the first pass finds it; the counted arrival and departure.
        Moment FirstIn, FirstOut, EarlyOut;
        bool OnlyEarly = false, entryFound = false;
        Moment CountFrom, CountTo;
        // The main pass: the current presence, the leave pass being read, the last
        // door event and entry.
        Moment CurIn, CurOut, PassStart, lastEntry;
        int PassType = 0, LastEvent = 0;
        bool lateDepartureReported = false;
    };

    // The steps of the analysis, in order. Those returning bool return false when the
    // day is settled and the analysis ends there.
    void resetOutputs();
    void planTheDay();
    bool applyOvertime();
    bool checkPerimeter();
    void loadDoorEvents();
    void addLeavePasses();
    bool checkRows();
    void findArrival();
    bool settleMissingEntry();
    void countArrival();
    void mainPass();
    void settleLastEntry();
    void countDeparture();
    bool settleMissingExit();
    void settleBreaks();
    Duration workedTime();
    void writeOutputs(Duration worked);
    void applyClockChange();

    // The main pass row by row.
    size_t leavePass(size_t i);
    void closePass(Moment end);
    void doorExit(Moment dt);
    void doorEntry(const Row &r);

    void loadRows(const DayFacts &facts, Moment from, Moment to);
    int InsCalcLPass(std::span<const LeavePassRow> passes);
    void sortRows();

    void credit(Moment a, Moment b);
    void AddWorkedInterval(Moment a, Moment b);
    void AddOvertimeInterval(Moment a, Moment b);
    void AddSpecialHours(Moment a, Moment b, bool middle = true);
    void HandleGap(Moment g1, Moment g2);
    void TakePlanAsFact();
    void WriteDayError(DayError::Kind kind, Duration value = {});

    void add(Duration &acc, const char *name, Duration v, Moment a, Moment b);
    template <typename F>
    void note(F &&make)
    {
        if (trace_)
            trace_->lines.push_back(make());
    }
    QString at(Moment m) const;

    AddWindows windows_;
    std::vector<Row> rows_;
    std::vector<LeavePassRow> passes_;

    State s_;
    const DayRecord *in_ = nullptr;
    const DayFacts *facts_ = nullptr;
    DayResult *out_ = nullptr;
    AnalysisTrace *trace_ = nullptr;
};

} // namespace tabu::timesheet
