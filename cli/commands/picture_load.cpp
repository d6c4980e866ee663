/*
 * Sends a picture named on the command line to one of the loading library's two entries, standard
 * input or path.
 */
#include "cli/commands/picture_load.h"

namespace tintora::cli {

TPictureLoad LoadPicture(const std::string& file, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink) {
    // Compares the text exactly, so "./-" still reaches a file called "-" in the current folder.
    return LoadPicture(file, file == kStandardInputName, settings, request, sink);
}

TPictureLoad LoadPicture(const std::string& file, bool standardInput, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink) {
    if (standardInput) return load::LoadStandardInput(file, settings, request, sink);
    return load::LoadPictureFile(file, settings, request, sink);
}

}  // namespace tintora::cli
