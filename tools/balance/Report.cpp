/*
 * Turns the battles gathered per stage into figures and writes them out as a Markdown table and an
 * SVG chart. winRate(), medianSeconds() and shortestWin() each reduce a row to one number, 0 when
 * it has no battles, and the two writers build on them. Nothing is kept between calls and no row
 * is changed; the finished texts go back to the caller, who prints or saves them.
 */
#include "balance/Report.h"

#include <algorithm>
#include <cstdio>

namespace balance {

namespace {

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

const char* outcomeText(Outcome o) {
    switch (o) {
        case Outcome::Won:
            return "won";
        case Outcome::Lost:
            return "lost";
        case Outcome::TimedOut:
            return "no result";
    }
    // Reached only by a value outside the enum, as the switch covers all its names.
    return "";
}

}  // namespace

// A share from 0 to 1 in which a timed-out battle counts as not won: 3 wins, 1 loss and 1 time-out
// give 0.6.
double winRate(const StageRow& row) {
    if (row.battles.empty()) return 0;
    const auto won = std::count_if(row.battles.begin(), row.battles.end(),
                                   [](const BattleResult& b) { return b.outcome == Outcome::Won; });
    return static_cast<double>(won) / static_cast<double>(row.battles.size());
}

double medianSeconds(const StageRow& row) {
    // Sorting works on a copy, so the row keeps its battles in the order they were played.
    std::vector<float> s;
    for (const auto& b : row.battles)
        s.push_back(b.seconds);
    if (s.empty()) return 0;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    // An even count averages the middle two: for 40, 60, 100 and 200 these are indexes 1 and 2,
    // giving 80.
    return n % 2 ? s[n / 2] : (static_cast<double>(s[n / 2 - 1]) + s[n / 2]) / 2;
}

double shortestWin(const StageRow& row) {
    // 0 also means "no win yet", so the first win is taken whatever its length.
    double best = 0;
    for (const auto& b : row.battles)
        if (b.outcome == Outcome::Won && (best == 0 || b.seconds < best)) best = b.seconds;
    return best;
}

std::string markdownTable(const std::vector<StageRow>& rows, const std::string& hero, int seeds) {
    std::string t = "Balance of the stages: " + hero + ", " + std::to_string(seeds) +
                    " seeds per stage, levels reached by playing the stages in order from a fresh save.\n\n";
    t += "| Stage | Level | Win rate | Median length (s) | Shortest win (s) | Commander deaths | Recruits | "
         "Standing still |\n";
    t += "|---|---|---|---|---|---|---|---|\n";
    // Each pass must write the header's eight columns in the same order.
    for (const auto& r : rows) {
        // Sums over all battles of the row, not averages: two neutrals in each of 20 battles show
        // as "of 40".
        int deaths = 0, recruits = 0, neutrals = 0;
        for (const auto& b : r.battles) {
            deaths += b.deaths;
            recruits += b.recruits;
            neutrals += b.neutrals;
        }
        std::string still = "-";
        if (r.hasIdle)
            still = std::string(outcomeText(r.idle.outcome)) + " after " + fixed(r.idle.seconds, 0) + " s" +
                    (r.idle.lostBy30 ? " (lost within 30 s)" : "");
        t += "| " + r.label + " | " + std::to_string(r.level) + " | " + fixed(winRate(r), 2) + " | " +
             fixed(medianSeconds(r), 0) + " | " + fixed(shortestWin(r), 0) + " | " + std::to_string(deaths) +
             " | " + std::to_string(recruits) + " of " + std::to_string(neutrals) + " | " + still + " |\n";
    }
    return t;
}

std::string svgChart(const std::vector<StageRow>& rows) {
    // Bars: win rate (left axis, 0 to 1). Line: median length (right axis, 0 to the longest).
    const int width = 120 + 70 * static_cast<int>(rows.size()), height = 360;
    // Plot area in pixels; step must match the 70 per row in the width above.
    const int left = 60, top = 30, plotH = 250, step = 70;
    double longest = 60;
    for (const auto& r : rows)
        longest = std::max(longest, medianSeconds(r));
    // Goes up to the next whole minute, past an exact one too: 130 and 120 both become 180. It is
    // at least 120, so the division further down never meets 0.
    longest = (static_cast<int>(longest / 60) + 1) * 60.0;
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) +
                    "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s += "<text x=\"" + std::to_string(left) +
         "\" y=\"18\" font-size=\"13\">Win rate (bars) and median battle "
         "length (line, s) per stage</text>\n";
    for (int i = 0; i <= 4; ++i) {
        // SVG counts y downwards, so heights are taken off the bottom edge at 280: i = 1 gives 280
        // - 62 = 218.
        const int y = top + plotH - plotH * i / 4;
        s += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(width - 50) + "\" y1=\"" +
             std::to_string(y) + "\" y2=\"" + std::to_string(y) + "\" stroke=\"#ddd\"/>\n";
        s += "<text x=\"" + std::to_string(left - 30) + "\" y=\"" + std::to_string(y + 4) + "\">" +
             fixed(i * 0.25, 2) + "</text>\n";
        // The same five lines serve the right axis: with longest at 180 they read 0, 45, 90, 135
        // and 180.
        s += "<text x=\"" + std::to_string(width - 45) + "\" y=\"" + std::to_string(y + 4) + "\">" +
             fixed(longest * i / 4, 0) + "</text>\n";
    }
    std::string line;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int x = left + 10 + step * static_cast<int>(i);
        // A rate of 0.5 gives a bar 125 high with its top at y 155.
        const int barH = static_cast<int>(plotH * winRate(rows[i]));
        s += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(top + plotH - barH) +
             "\" width=\"40\" height=\"" + std::to_string(barH) + "\" fill=\"#4a7bd0\"/>\n";
        // A median of 45 on a scale of 180 lies 62 above the bottom edge, at y 218. The point sits
        // at x + 20, the middle of the 40 wide bar.
        const int ly = top + plotH - static_cast<int>(plotH * medianSeconds(rows[i]) / longest);
        line += std::to_string(x + 20) + "," + std::to_string(ly) + " ";
        s += "<circle cx=\"" + std::to_string(x + 20) + "\" cy=\"" + std::to_string(ly) +
             "\" r=\"3\" fill=\"#c0392b\"/>\n";
        s += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(top + plotH + 16) + "\">" +
             rows[i].label.substr(0, 12) + "</text>\n";
    }
    // Written after the loop, when all points are known, which also draws it over the bars.
    s += "<polyline points=\"" + line + "\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"2\"/>\n";
    s += "</svg>\n";
    return s;
}

}  // namespace balance
