/*
 * Writes the inspections asked for by frame number and drops each request once it is served.
 * Marking changes needs the frame before, so `frame()` also hands the inspector any frame that
 * comes just ahead of a requested one. `finish()` is to be called after the last frame, and fails
 * if a request is still left.
 */
#include "host/core/probe_output.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

#include "host/core/probe_json.h"
#include "host/core/probe_pictures.h"
#include "host/outputs/probe_paths.h"
#include "host/outputs/output_file.h"
#include "host/outputs/png_writer.h"

namespace host {

namespace {

// "shots/" becomes "shots", while "/" alone stays as it is.
std::filesystem::path folder_of(const InspectRequest& r) {
    std::string name = r.file.string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

}  // namespace

InspectOutput::InspectOutput(std::vector<InspectRequest> requests, const pc::BusTap& tap, const ProgramMusic& music)
    : left_(std::move(requests)), tap_(tap), music_(music) {
    // Found out now rather than at the frame: a folder that cannot take the files.
    for (const InspectRequest& r : left_) {
        std::error_code ec;
        // A folder still to be made is checked as a path itself; for an existing one, or a single
        // file, the check is on the first file to be written.
        if (r.folder && !std::filesystem::exists(folder_of(r), ec)) check_output_path(folder_of(r));
        else check_output_path(inspection_paths(r).front());
    }
}

void InspectOutput::frame(const ShownFrame& f) {
    const std::uint64_t n = f.info.number;
    const auto asked = [n](const InspectRequest& r) { return r.frame == n; };
    // With only frame 10 asked for, frame 9 is passed, 10 inspected, and the others make the
    // inspector forget.
    if (std::none_of(left_.begin(), left_.end(), asked)) {
        // The frame before one asked for: what the inspection marks as changed is against it.
        if (std::any_of(left_.begin(), left_.end(), [n](const InspectRequest& r) { return r.frame == n + 1; }))
            inspector_.pass(f.info, f.vga);
        else inspector_.forget();
        return;
    }
    const FrameInspection inspection = inspector_.inspect(f.info, f.vga, &tap_.last_frame(), music_.read());
    // Several requests may name the same frame; they share one inspection. `erase()` returns the
    // next element, so the iterator moves on only in the other branch.
    for (auto it = left_.begin(); it != left_.end();) {
        if (it->frame == n) {
            write(*it, inspection);
            it = left_.erase(it);
        } else {
            ++it;
        }
    }
    inspector_.forget();
    // For requests 10 and 11, frame 10 is both inspected and the one that 11 is compared with.
    if (std::any_of(left_.begin(), left_.end(), [n](const InspectRequest& r) { return r.frame == n + 1; }))
        inspector_.pass(f.info, f.vga);
}

void InspectOutput::write(const InspectRequest& request, const FrameInspection& inspection) {
    const std::vector<std::filesystem::path> paths = inspection_paths(request);
    InspectionFiles files;
    if (request.folder) {
        const std::filesystem::path folder = folder_of(request);
        // A folder that already exists is used again.
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) throw OutputError(output_failure(folder, errno));
        for (int p = 0; p < 4; ++p) {
            // The order of `paths` matters: 0 is the JSON, 1 to 4 the planes, 5 the beam diagram.
            write_png(paths[static_cast<std::size_t>(1 + p)], plane_picture(inspection, p));
            files.planes.push_back(paths[static_cast<std::size_t>(1 + p)].filename().string());
        }
        write_png(paths[5], beam_diagram(inspection));
        files.beam = paths[5].filename().string();
    }
    // The JSON comes last, so a picture that throws leaves no new JSON naming it.
    OutputFile out(paths.front());
    out.write(inspection_json(inspection, request.folder ? &files : nullptr));
    out.commit();
}

void InspectOutput::finish() {
    if (left_.empty()) return;
    const InspectRequest& r = left_.front();
    // Only the first request left is named, even when several were missed.
    throw OutputError(r.file.string() + ": not written, frame " + std::to_string(r.frame) + " was never shown");
}

}  // namespace host
