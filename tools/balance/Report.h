// The balance harness's report: per stage the win rate, the median battle length, the commander's
// deaths and the heroes won over, as a Markdown table and as an SVG chart.
#pragma once

#include <string>
#include <vector>

#include "balance/Commander.h"

namespace balance {

struct StageRow {
    std::string label;
    int level = 1;  // the commander's level at the start of the stage
    std::vector<BattleResult> battles;
    BattleResult idle;  // a commander who stands still
    bool hasIdle = false;
};

double winRate(const StageRow& row);
// Median length of all the row's battles, won or lost, in game seconds.
double medianSeconds(const StageRow& row);
// The shortest won battle, or 0 when none was won.
double shortestWin(const StageRow& row);

std::string markdownTable(const std::vector<StageRow>& rows, const std::string& hero, int seeds);
std::string svgChart(const std::vector<StageRow>& rows);

}  // namespace balance
