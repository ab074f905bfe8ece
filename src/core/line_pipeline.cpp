/*
 * Reads files ahead of the parsing on one or more stages, each handing on blocks, single lines and
 * file ends. With n stages, stage k works through files k, k + n, k + 2n and so on. Its texts form
 * one queue, so take must ask for files in ascending order, each up to its end.
 */
#include "core/line_pipeline.h"

#include <algorithm>
#include <cerrno>

namespace vz {

PipelineReading::PipelineReading(const std::vector<TextFile*>& files, const PipelineShape& shape) {
  for (const TextFile* f : files) names_.push_back(f->name());
  files_ = files;
  // Stages may write neighbouring entries at the same time: ints are separate objects, where
  // vector<bool> would pack them into shared words.
  open_here_.assign(files.size(), 0);
  // At least one even when readers is 0, since take divides by the stage count; 4 readers for 2
  // files make 2 stages.
  const std::size_t n = std::max<std::size_t>(1, std::min(shape.readers, files.size()));
  at_.resize(n);
  // The files in turn on each stage, three texts ahead of the parsing.
  for (std::size_t k = 0; k < n; ++k) {
    at_[k] = k;
    stages_.push_back(std::make_unique<MadeAhead<ReadText>>(
        3, [this, files, n, k, size = shape.block_size, open = shape.open_when_reached,
            opened = false](ReadText& t) mutable {
          if (at_[k] >= files.size()) return false;
          TextFile& f = *files[at_[k]];
          t.file = at_[k];
          t.failed = false;
          t.open_error = 0;
          if (open && !opened && !f.is_open()) {
            const std::string name = f.name();
            if (!f.open(name)) {
              t.kind = ReadText::Kind::end;
              // Zero would read as no error, so EIO stands in when errno was not set.
              t.open_error = errno != 0 ? errno : EIO;
              at_[k] += n;
              return true;
            }
            opened = true;
            open_here_[at_[k]] = 1;
          }
          if (f.next_block(t.block, size)) {
            t.kind = ReadText::Kind::block;
            t.first_line = t.block.first_line();
            return true;
          }
          // No block came: next tells whether a line too long for one is waiting or the file is
          // over.
          std::string_view raw;
          const TextFile::Status status = f.next(raw);
          if (status == TextFile::Status::ok) {
            t.kind = ReadText::Kind::alone;
            t.single.assign(raw);
            t.first_line = f.line_number();
            return true;
          }
          t.kind = ReadText::Kind::end;
          t.failed = status == TextFile::Status::error;
          if (opened) {
            f.close();  // the stage opened it: the next one may be opened now
            open_here_[at_[k]] = 0;
          }
          opened = false;
          at_[k] += n;
          return true;
        }));
  }
}

PipelineReading::~PipelineReading() {
  stages_.clear();  // each stage finishes the text under way first
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (open_here_[i] != 0) files_[i]->close();
}

ReadText* PipelineReading::take(std::size_t file) {
  if (file >= names_.size()) return nullptr;
  return stages_[file % stages_.size()]->take();
}

}  // namespace vz
