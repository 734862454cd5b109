/*
 * Renders a tally of findings as one HTML page, with its style sheet and SVG drawing inline.
 * render_report_page writes the head, the table of counts, the strip with its clusters and then a
 * section for each check, all appended to a single string by the helpers above it. The table and
 * the sections follow the same order and share their anchors. A budget of rows is handed from
 * section to section, and findings that get no row are summed up in a closing paragraph.
 */
#include "report_page.h"

#include <algorithm>
#include <cstring>

#include "construct_marks.h"
#include "output.h"
#include "text_format.h"

namespace {

// One style sheet for the whole page; the classes error, warning and note colour a finding
// by its severity.
constexpr char kStyle[] =
    "body{font:15px/1.45 system-ui,sans-serif;margin:1.5em auto;max-width:72em;padding:0 1em;"
    "color:#1b1b1b;background:#fff}\n"
    "h1{font-size:1.5em;margin:0 0 .2em}\n"
    "h2{font-size:1.2em;margin:1.8em 0 .4em;padding-bottom:.15em;border-bottom:1px solid #ccc}\n"
    "p{margin:.4em 0}\n"
    ".summary{font-size:1.1em;font-weight:600}\n"
    "table{border-collapse:collapse}\n"
    "th,td{padding:.25em .6em;text-align:left;vertical-align:top}\n"
    "th{font-weight:600;border-bottom:1px solid #999}\n"
    ".counts td.n{text-align:right;font-variant-numeric:tabular-nums;font-weight:600}\n"
    ".error{color:#b00020}.warning{color:#8a5300}.note{color:#555}\n"
    ".pairs{width:100%;table-layout:fixed}\n"
    ".pairs td{border-top:1px solid #e2e2e2}\n"
    ".pairs td.s{width:7em;color:#444;font-variant-numeric:tabular-nums}\n"
    ".pairs td.m{color:#333;border-top:none;padding-bottom:0}\n"
    ".pairs tr.f td{border-top:none}\n"
    ".t{font-family:ui-monospace,Consolas,monospace;font-size:.93em;white-space:pre-wrap;"
    "overflow-wrap:anywhere}\n"
    "mark{background:#ffd84d;color:inherit;outline:1px solid #c79a00;border-radius:2px}\n"
    ".raw{color:#777;border:1px dotted #999}\n"
    ".strip{display:block;width:100%;height:auto;margin:.5em 0}\n"
    ".more{color:#444}\n";

// The word serves as the CSS class of rows and headings, as the start of a section's anchor and as
// the noun of its count, so changing it here means changing the style sheet too.
const char* severity_word(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      return "note";
  }
  // Reached only by a value outside the enumeration.
  return "error";
}

// `text`, HTML-escaped.
std::string escaped(const std::string& text) {
  std::string html;
  append_html_escaped(text, &html);
  return html;
}

// The anchor of a check's section.
std::string section_id(const CheckTally& group) {
  // Both the link in the table of counts and the id of the section come from here, so they cannot
  // drift apart. The severity in front keeps two groups of one check with different severities
  // from sharing an anchor.
  return std::string(severity_word(group.severity)) + "-" + group.check;
}

// What the rule of `check` checks, "" when the rules do not name it.
std::string rule_description(const std::vector<const CheckRule*>& rules, const std::string& check) {
  for (const CheckRule* rule : rules) {
    if (check == rule->id) return rule->description;
  }
  return "";
}

// "string 5" or "strings 5 to 7".
std::string strings_text(uint64_t begin, uint64_t size) {
  // The size has to be at least 1; with 0 the range would end before it begins.
  if (size == 1) return "string " + std::to_string(begin);
  return "strings " + std::to_string(begin) + " to " + std::to_string(begin + size - 1);
}

// A position along the strip, in the units of its view box.
std::string strip_x(uint64_t string, uint64_t strings) {
  // The view box is 1000 units wide, so string 50 of 200 stands at 250.0. The number of strings
  // must not be 0.
  return format_text("%.1f", 1000.0 * static_cast<double>(string) / static_cast<double>(strings));
}

// Shared by the strip and the caption below it, so that the block size the caption names is the
// one drawn.
constexpr size_t kStripBlocks = 200;

// The strip: one bar for each block of strings with findings, as high as it has findings and
// red where they include errors; a translucent band over the runs that a finding covers whole.
void append_strip(const FindingTally& tally, uint64_t string_count, std::string* html) {
  const std::vector<StringBlock> blocks =
      string_blocks(tally.histogram, string_count, kStripBlocks);
  if (blocks.empty()) return;
  // The scale ends where the last block ends, which makes the bars fill the width. Strings are
  // numbered from 0, so the label at the right end is one less than this.
  const uint64_t strings = blocks.back().begin + blocks.back().size;
  // Starting at 1 keeps the division below from ever being by zero.
  uint64_t densest = 1;
  for (const StringBlock& block : blocks) densest = std::max(densest, block.errors + block.others);
  *html +=
      "<svg class=\"strip\" viewBox=\"0 0 1000 64\" role=\"img\" "
      "xmlns=\"http://www.w3.org/2000/svg\">\n"
      "<title>Where the findings fall among the " +
      counted(strings, "string") +
      "</title>\n"
      "<rect x=\"0\" y=\"0\" width=\"1000\" height=\"50\" fill=\"#f4f4f4\"/>\n";
  for (const StringBlock& block : blocks) {
    const uint64_t found = block.errors + block.others;
    if (found == 0) continue;
    // Every bar gets 6 units before its share of the other 44, so that a single finding stays
    // visible beside a dense block. With 10 findings in the densest block, a block of 5 is 28 high
    // and begins at y 22, while the densest fills all 50.
    const double height = 6.0 + 44.0 * static_cast<double>(found) / static_cast<double>(densest);
    *html += "<rect x=\"" + strip_x(block.begin, strings) + "\" y=\"" +
             format_text("%.1f", 50.0 - height) + "\" width=\"" +
             format_text("%.1f", std::max(1.0, 1000.0 * static_cast<double>(block.size) /
                                                   static_cast<double>(strings))) +
             "\" height=\"" + format_text("%.1f", height) + "\" fill=\"" +
             (block.errors > 0 ? "#c62828" : "#e0a000") + "\"><title>" +
             strings_text(block.begin, block.size) + ": " + counted(block.errors, "error") + ", " +
             counted(block.others, "other finding") + "</title></rect>\n";
  }
  // Drawn after the bars and mostly transparent, so the bars show through. The width is at least 1
  // unit: a band of one string among 5000 would otherwise be 0.2 wide.
  for (const StringBand& band : tally.bands) {
    // A band is cut at the end of the scale, and one that begins beyond it is left out, which also
    // keeps the unsigned difference below from wrapping. Among 100 strings, a band of 10 from 95
    // is shown as strings 95 to 99.
    const uint64_t end = std::min(band.begin + band.count, strings);
    if (band.begin >= end) continue;
    *html += "<rect x=\"" + strip_x(band.begin, strings) + "\" y=\"0\" width=\"" +
             format_text("%.1f", std::max(1.0, 1000.0 * static_cast<double>(end - band.begin) /
                                                   static_cast<double>(strings))) +
             "\" height=\"50\" fill=\"#1f5fbf\" fill-opacity=\"0.25\" stroke=\"#1f5fbf\"><title>" +
             strings_text(band.begin, end - band.begin) +
             ": a run that fits the reference only shifted</title></rect>\n";
  }
  *html +=
      "<text x=\"0\" y=\"62\" font-size=\"11\" fill=\"#444\">0</text>\n"
      "<text x=\"1000\" y=\"62\" font-size=\"11\" fill=\"#444\" text-anchor=\"end\">" +
      std::to_string(strings - 1) + "</text>\n</svg>\n";
}

// The clusters of the findings as a list, the densest first.
void append_clusters(const FindingTally& tally, uint64_t string_count, std::string* html) {
  // Coarser blocks than the strip's, since these are read as text. The block size is printed with
  // or without clusters, so there must be at least one block; the page calls this only when some
  // finding is about a string.
  const std::vector<StringBlock> blocks = string_blocks(tally.histogram, string_count, 50);
  const std::vector<StringBlock> clusters = finding_clusters(blocks, 5);
  if (clusters.empty()) {
    *html += "<p>They cluster nowhere: no block of " + counted(blocks[0].size, "string") +
             " holds twice the average.</p>\n";
    return;
  }
  *html += "<p>Where they cluster, in blocks of " + counted(blocks[0].size, "string") +
           ", the densest first:</p>\n<ul>\n";
  for (const StringBlock& cluster : clusters) {
    // The share is taken of all findings, those about no string included, and is rounded down: 7
    // of 40 gives 17%.
    const uint64_t found = cluster.errors + cluster.others;
    *html += "<li>" + strings_text(cluster.begin, cluster.size) + ": " + counted(found, "finding") +
             ", " + std::to_string(found * 100 / std::max<uint64_t>(tally.total, 1)) +
             "% of all, " +
             (cluster.errors == 0 ? std::string("no errors") : counted(cluster.errors, "error")) +
             "</li>\n";
  }
  *html += "</ul>\n";
}

// The table of counts, errors first, each check linked to its section.
void append_counts(const std::vector<const CheckTally*>& order, const PageHead& head,
                   std::string* html) {
  *html += "<h2>Findings by check</h2>\n";
  // A page without findings says so here and has no sections after it.
  if (order.empty()) {
    *html += "<p>None.</p>\n";
    return;
  }
  *html +=
      "<table class=\"counts\">\n<tr><th>findings</th><th>severity</th><th>check</th>"
      "<th>what it checks</th></tr>\n";
  for (const CheckTally* group : order) {
    const char* severity = severity_word(group->severity);
    *html += std::string("<tr class=\"") + severity + "\"><td class=\"n\">" +
             std::to_string(group->count) + "</td><td>" + severity + "</td><td><a href=\"#" +
             escaped(section_id(*group)) + "\">" + escaped(group->check) + "</a></td><td>" +
             escaped(rule_description(head.rules, group->check)) + "</td></tr>\n";
  }
  *html += "</table>\n";
}

// Where a finding stands: its string and its line and column.
std::string place_html(const KeptFinding& finding) {
  std::string place =
      finding.string_number == kNoString ? "" : "string " + std::to_string(finding.string_number);
  return place + (place.empty() ? "" : "<br>") + "line " + std::to_string(finding.line) + ":" +
         std::to_string(finding.column);
}

// One finding kept whole: its place and message, then its pair side by side or its line.
void append_kept(const CheckTally& group, const KeptFinding& finding, uint8_t accelerator,
                 std::string* html) {
  *html += "<tr><td class=\"s\" rowspan=\"2\">" + place_html(finding) +
           "</td><td class=\"m\" colspan=\"2\">";
  // The place cell spans two table rows, this one with the message and the one written below. That
  // is why each branch below writes a row, even an empty one when neither a pair nor a line was
  // kept.
  append_html_cut(finding.message, kShownMessageBytes, html);
  *html += "</td></tr>\n";
  if (finding.is_pair) {
    const ByteView reference = kept_bytes(finding.reference);
    const ByteView translation = kept_bytes(finding.translation);
    *html += "<tr class=\"f\"><td class=\"t\">";
    // Each side is marked from its own text. The marks are worked out over the whole kept text,
    // and the length limit is applied only as it is written.
    append_marked_spelling(reference, construct_marks(group.check, reference, accelerator),
                           kShownTextBytes, html);
    *html += "</td><td class=\"t\">";
    append_marked_spelling(translation, construct_marks(group.check, translation, accelerator),
                           kShownTextBytes, html);
    *html += "</td></tr>\n";
  } else if (finding.is_line) {
    const ByteView line = kept_bytes(finding.source_line);
    // The kept line may begin partway through the source line, at line_column: column 120 in a
    // line kept from column 101 is offset 19. A column before the kept part would wrap around when
    // subtracted, so it becomes SIZE_MAX, which lies past the end of any line.
    const size_t offset =
        finding.column >= finding.line_column ? finding.column - finding.line_column : SIZE_MAX;
    *html += "<tr class=\"f\"><td class=\"t\" colspan=\"2\">";
    append_marked_line(line, line_marks(line, offset), kShownTextBytes, html);
    *html += "</td></tr>\n";
  } else {
    *html += "<tr class=\"f\"><td colspan=\"2\"></td></tr>\n";
  }
}

// The strings of the findings past the first `shown`.
void append_more(const CheckTally& group, size_t shown, std::string* html) {
  // Everything the tally counted beyond the rows shown. The paragraph accounts for it in three
  // parts: strings listed, findings about no string, and a remainder that is only counted.
  const uint64_t more = group.count - shown;
  if (more == 0) return;
  *html += "<p class=\"more\">" + counted(more, "more finding") + " of this check";
  std::vector<uint64_t> listed;
  // Findings that were kept but got no row come first, then those of which the tally holds only
  // the string number.
  for (size_t i = shown; i < group.kept.size(); ++i) listed.push_back(group.kept[i].string_number);
  listed.insert(listed.end(), group.more_strings.begin(), group.more_strings.end());
  std::string strings;
  size_t about_none = 0;
  for (const uint64_t string : listed) {
    // kNoString is a marker and must not be printed as a number, so these are counted instead.
    if (string == kNoString) {
      ++about_none;
      continue;
    }
    strings += (strings.empty() ? "" : ", ") + std::to_string(string);
  }
  if (!strings.empty()) *html += ", in strings " + strings;
  if (about_none > 0) {
    *html += (strings.empty() ? ", " : "; ") + std::to_string(about_none) + " about no one string";
  }
  // With 60 findings, 40 shown, 45 kept and 10 further string numbers, 20 are left over, 15 of
  // them are listed and 5 are named only by their count.
  const uint64_t unlisted = more - listed.size();
  if (unlisted > 0) *html += "; " + std::to_string(unlisted) + " more not listed here";
  *html += ". The text and JSON reports give every one in full.</p>\n";
}

// One section a check: what it checks, its findings kept whole, as many as `rows_left` leaves
// room for, and the strings of the rest.
void append_section(const CheckTally& group, const PageHead& head, size_t* rows_left,
                    std::string* html) {
  // A check may use all the rows still left, and gets kRowsPerCheckAtLeast even when the budget is
  // spent, so later checks are never crowded out and the page can go over kPageRows. With 3 rows
  // left and a minimum of 5, a check with 8 kept findings shows 5. The budget then stops at 0
  // instead of wrapping.
  const size_t shown = std::min(group.kept.size(), std::max(kRowsPerCheckAtLeast, *rows_left));
  *rows_left -= std::min(*rows_left, shown);
  const char* severity = severity_word(group.severity);
  *html += "<h2 id=\"" + escaped(section_id(group)) + "\" class=\"" + severity + "\">" +
           escaped(group.check) + ": " + counted(group.count, severity) + "</h2>\n";
  const std::string description = rule_description(head.rules, group.check);
  if (!description.empty()) *html += "<p>" + escaped(description) + "</p>\n";
  // The first kept finding alone chooses the heading of the columns, whereas append_kept chooses
  // the layout finding by finding. The heading fits only while the findings of a check are all of
  // one kind.
  const bool pairs = !group.kept.empty() && group.kept.front().is_pair;
  *html += "<table class=\"pairs\">\n<colgroup><col style=\"width:7em\"><col><col></colgroup>\n";
  *html += pairs ? "<tr><th>where</th><th>reference</th><th>translation</th></tr>\n"
                 : "<tr><th>where</th><th colspan=\"2\">the line as written</th></tr>\n";
  for (size_t i = 0; i < shown; ++i) append_kept(group, group.kept[i], head.accelerator, html);
  *html += "</table>\n";
  append_more(group, shown, html);
}

}  // namespace

// The tally has to outlive the call only, since the page is returned as a string of its own.
std::string render_report_page(const FindingTally& tally, const PageHead& head) {
  std::string title = std::string(kProgramName) + " " + head.command;
  // The last file is the one under examination: the translation when there are two, the source
  // when there is one.
  if (!head.files.empty()) title += ": " + head.files.back();
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      escaped(title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
      escaped(std::string(kProgramName) + " " + head.command) + "</h1>\n";
  // The order of the files matters here, reference first and translation second. With any other
  // number of files the line is left out.
  if (head.files.size() == 2) {
    html += "<p>Translation <b>" + escaped(head.files[1]) + "</b> against the reference <b>" +
            escaped(head.files[0]) + "</b></p>\n";
  } else if (head.files.size() == 1) {
    html += "<p>Source <b>" + escaped(head.files[0]) + "</b></p>\n";
  }
  html += "<p class=\"summary\">" + escaped(head.summary) + "</p>\n";
  // One order for the table and the sections, held as pointers to the check tallies.
  const std::vector<const CheckTally*> order = checks_by_weight(tally);
  append_counts(order, head, &html);
  // Findings about no string have no place on the strip. When there are no others, the whole part
  // is skipped, including the caption, which reads the first block.
  if (tally.total > tally.about_no_string) {
    html += "<h2>Where the findings fall</h2>\n";
    append_strip(tally, head.string_count, &html);
    html +=
        "<p class=\"more\">A bar for each block of " +
        counted(string_blocks(tally.histogram, head.string_count, kStripBlocks)[0].size, "string") +
        " with findings, as high as it has findings, red where they include errors" +
        (tally.bands.empty() ? std::string(".")
                             : "; a blue band over each run of the translation that fits "
                               "the reference only shifted.") +
        "</p>\n";
    append_clusters(tally, head.string_count, &html);
  }
  // A single budget for the page: checks earlier in the order draw on it first.
  size_t rows_left = kPageRows;
  for (const CheckTally* group : order) append_section(*group, head, &rows_left, &html);
  html += "</body>\n</html>\n";
  return html;
}
