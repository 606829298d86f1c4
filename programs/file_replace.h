#pragma once
// Writing a file so that a failure never destroys what was there before, and the file stays itself.
#include <string>
#include <string_view>

// What a link at the path means to a save.
enum class LinkRule {
    // The file a symbolic link names is the one written, and a file with other (hard) names is
    // overwritten in place, so that every name has the new contents.
    follow,
    // The name alone is written: a symbolic link there is replaced by the file, never followed, and
    // the other names of a file keep the old contents.
    replace,
};

// Puts `contents` into the file at `path` as its whole contents. The file keeps its owner, group,
// mode, ACL, extended attributes and (under LinkRule::follow) its hard links; no permission is
// widened on the way:
// - Normally a short hidden temporary beside it is written, synced and renamed over it, so that a
//   failure or a crash leaves the old file whole. The temporary is locked while it is written; one
//   left in the folder by a save that was killed is removed by the next save there.
// - Where a rename could not keep the file itself (it has other hard links, its owner or group is
//   one the saver cannot give, its attributes cannot be copied, its folder may not be written or is
//   append-only), the file is overwritten in place: the whole contents written from its start, the
//   rest cut off and synced, the mode bits the writing took away put back where the saver may.
//   Under LinkRule::replace that is done only to a file with no other name.
// - Something that is not a regular file (a device) is written in place, without waiting on it,
//   under LinkRule::follow; under LinkRule::replace it is left alone.
// A file that may not be written is not touched. True when the file holds the new contents; a
// directory that cannot be synced after the rename does not change that.
bool replaceFileContents(const std::string& path, std::string_view contents, LinkRule links = LinkRule::follow);
