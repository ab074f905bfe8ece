/*
 * Carries out combine from its arguments to its finished files. The parsed line gives inputs and
 * outputs; after the outputs are checked and created, the pairs are weighed, read, evaluated per
 * label and handed to the writers that were asked for. Both outputs are committed in one call at
 * the end, so an exception on the way leaves neither of them committed.
 */
#include "app/combine_command.h"

#include <filesystem>
#include <system_error>

#include "app/command_line.h"
#include "core/console.h"
#include "core/failure.h"
#include "core/format.h"
#include "core/output_file.h"
#include "reports/combine.h"
#include "reports/combine_page.h"
#include "reports/tidy_csv.h"

namespace vz {

namespace {

// An output that would replace one of the files read is refused before anything is read.
void check_outputs(const CombineLine& cl) {
  for (const std::string* out : {&cl.csv, &cl.html}) {
    if (out->empty()) continue;
    if (!cl.csv.empty() && !cl.html.empty() && cl.csv == cl.html)
      refuse("VUZAduda: combine: --csv and --html name the same file: " + cl.csv);
    for (const PairsFileArg& f : cl.files) {
      std::error_code ec;
      // Equal text is tested first; equivalent then finds one file under two spellings or links.
      // With an error_code it yields false instead of throwing when the output does not exist yet,
      // the common case.
      if (*out == f.path || std::filesystem::equivalent(*out, f.path, ec))
        refuse("VUZAduda: combine: the output " + *out + " is the pairs CSV file " + f.path +
               " it reads");
    }
  }
}

}  // namespace

RunEnd run_combine(std::ostream& console, std::ostream& /*errors*/, int argc,
                   const char* const* argv) {
  Console con(console);
  const CombineLine cl = parse_combine_line(argc, argv);
  if (cl.help) {
    for (const std::string& line : combine_help()) con.line(line);
    con.flush();
    return RunEnd::usage_shown;
  }
  check_outputs(cl);
  OutputFile csv, html;
  if (!cl.csv.empty()) csv.create(cl.csv);
  if (!cl.html.empty()) html.create(cl.html);

  bool several = false;
  // Comparing with the first label is enough: labels A, A, B turn this true at the third file,
  // while A, A leaves it false.
  for (const PairsFileArg& f : cl.files) several = several || f.label != cl.files[0].label;
  weigh_pairs(cl.files, combine_bytes_per_row(several, cl.bootstrap > 0));
  const std::vector<PairsRun> runs = read_pairs_files(cl.files);
  for (const PairsRun& run : runs)
    con.line("Label " + run.label + ": " + int_text(int64_t(run.files.size())) +
             (run.files.size() == 1 ? " file, " : " files, ") + int_text(int64_t(run.rows())) +
             " rows, " + int_text(int64_t(run.stations.size())) + " stations");
  CombineChoices choices;
  if (cl.calm_given) choices.calm = cl.calm;
  choices.resamples = cl.bootstrap;
  const std::vector<CombinedLabel> labels = combine_runs(runs, choices);
  if (!cl.csv.empty()) write_combined_csv(labels, runs.size() >= 2, csv);
  if (!cl.html.empty()) write_combine_page(runs, labels, choices, html);
  con.flush();
  commit_all({&csv, &html});
  return RunEnd::finished;
}

}  // namespace vz
