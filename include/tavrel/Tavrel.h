// SPDX-License-Identifier: MIT
#pragma once

/// @file Tavrel.h
/// The one include a caller needs: the document, every node kind, the properties and the stand-ins.

#include <tavrel/CameraDefinition.h>
#include <tavrel/DesignTreeFolderNode.h>
#include <tavrel/DesignTreeGeometry2dNode.h>
#include <tavrel/DesignTreeGeometry3dNode.h>
#include <tavrel/DesignTreeNode.h>
#include <tavrel/DesignTreeResourceNode.h>
#include <tavrel/DesignTreeView2dNode.h>
#include <tavrel/DesignTreeView3dNode.h>
#include <tavrel/DocumentError.h>
#include <tavrel/DocumentFormat.h>
#include <tavrel/DocumentReport.h>
#include <tavrel/Export.h>
#include <tavrel/FileDataReadStream.h>
#include <tavrel/FileDataWriteStream.h>
#include <tavrel/ICameraDefinition.h>
#include <tavrel/LibraryVersion.h>
#include <tavrel/NodeViews.h>
#include <tavrel/Package.h>
#include <tavrel/Point3.h>
#include <tavrel/Property.h>
#include <tavrel/UTF8String.h>
#include <tavrel/UnitVector3.h>
#include <tavrel/WideString.h>
#include <tavrel/version.h>

#include <cstdint>

namespace veltrane::tessary::tavrel {

/// A design document: the root of a design tree (kind Design) bound to a file or to a JSON text.
///
/// Construct it, open it for reading (the document is loaded into the tree) or for writing (the tree is
/// saved when the document is closed or destroyed), work on the tree, close it. The caller owns the Tavrel;
/// the Tavrel owns the whole tree. Use one document from one thread at a time; different documents may be
/// used on different threads at once.
class TAVREL_EXPORT Tavrel : public DesignTreeNode {
public:
    /// A root named `name`, bound to the file `filePath` (UTF-8). The root's "urn" is "$file$".
    Tavrel(const UTF8String& name, const UTF8String& filePath);
    /// A root with the empty name, bound to a copy of the JSON text `json` and to no file.
    explicit Tavrel(const UTF8String& json);
    /// Saves first when the document is open for writing (the outcome is lost: call close to learn it).
    ~Tavrel() override;

    /// Loads the JSON text, or the file when there is no text, into the tree: the root takes the document's
    /// attributes, and its children are appended after the ones already there. False when the file cannot
    /// be read or is longer than the read limit (setReadLimit), when the text is not JSON or its top-level
    /// value is not an object, or when it is nested deeper than the JSON library accepts; the tree and the
    /// text then stay as they were, and getError says why. When memory runs out, the JSON library's failed
    /// allocations included, it throws std::bad_alloc and getError gives DocumentError::OutOfMemory, never
    /// NotJSON.
    bool openForRead();
    /// Marks the document for saving on close; touches no file. Always true.
    bool openForWrite();
    /// Saves when open for writing, atomically (the previous file survives any failure); answers the
    /// outcome, true otherwise. The replacement keeps the file's owner, permission bits and extended
    /// attributes (user attributes, ACLs, security labels), and every file name the file system takes
    /// saves. False also for a document without a file path (or with an empty one), for an existing file
    /// the caller may not write (it is left as it was) and for a tree nested too deeply to be read back;
    /// getError then says why. Everything the save allocates comes before the new file replaces the old
    /// one: when memory runs out (std::bad_alloc, DocumentError::OutOfMemory) the old file is intact, and a
    /// save that answered true has nothing left to fail. Four saves are made in place and are not
    /// crash-safe: a file with more than one hard link (every link sees the new document), a writable file
    /// in a folder where the caller may not create files, a writable file of another owner that a
    /// replacement would take from its owner, and a writable file with an extended attribute a replacement
    /// could not be given (see FileDataWriteStream); a failure or crash part-way then leaves a damaged file.
    /// The document is closed afterwards either way.
    bool close();
    /// Replaces the JSON text that openForRead loads; nothing is parsed now.
    void setJSON(const UTF8String& json);
    /// Limits the bytes openForRead reads from the file to `bytes` (a byte-order mark included): a longer
    /// file, or input that never ends (/dev/zero, a FIFO whose writer goes on), is refused once `bytes` + 1
    /// have been read, with DocumentError::TooLarge and a message naming the limit; the tree and the text
    /// then stay as they were. 0, the default, or a negative value: no limit. A JSON text given to the
    /// document is not read and not limited.
    void setReadLimit(std::int64_t bytes);
    /// Whether openForRead keeps the text it read (the file's, or the JSON text given) for the next
    /// openForRead: true, the default. With false, a read that succeeds drops the text once it has read
    /// it, so that the text is not held next to the tree: the next openForRead reads the file again,
    /// and a document made from a text has none left to read. A read that fails keeps its text either way.
    void setTextKept(bool kept);
    /// Assigns the text of the design document the tree would be saved as now; false (and `json`
    /// untouched, getError DocumentError::TooDeep) for a tree nested too deeply to be read back.
    bool toJSON(UTF8String& json) const;
    /// The root's "urn" attribute ("$file$" from construction, or the document's); false when it is not a
    /// string.
    bool getURN(UTF8String& urn) const;
    /// Sets the root's "urn" attribute.
    void setURN(const UTF8String& urn);

    /// Lets close and toJSON share the work on a large tree (some tens of thousands of nodes and up) between
    /// up to `count` threads, which they start and end within the call: the text written and every outcome,
    /// errors and std::bad_alloc included, are the same as on one thread. 0 or 1, the default: the calling
    /// thread alone, which is how a caller turns it off again. openForRead without a report parses and
    /// builds the parts of a large text on them too: the tree and every lookup are those of a read on one
    /// thread. The document is still used from one thread at a time, and the tree must not change during
    /// the call, as always.
    void setWorkerThreads(int count);
    /// The count set by setWorkerThreads: 0 for one thread.
    int workerThreads() const;

    /// @name Reasons and reports
    /// @{

    /// Records the findings of every later openForRead, close and toJSON into `report`, which each of them
    /// clears first (a close that writes nothing leaves it as it is); null stops recording. The reader
    /// records every part of the input it did not turn into the tree; close and toJSON record every part of
    /// the tree that will not read back as it is. Recording never changes what is read or written, and
    /// without a report nothing is recorded and nothing is spent. The caller keeps ownership and keeps
    /// `report` alive while it is set; the save made by the destructor records nothing.
    void setReport(DocumentReport* report);
    /// Why the last openForRead, close or toJSON answered false (the error is reset at each of those calls
    /// and cleared by their success); DocumentError::None when it succeeded or none was made. When one of
    /// them threw std::bad_alloc, DocumentError::OutOfMemory.
    DocumentError getError() const;
    /// A one-line message for the last failure, for a person: "house.json:3:20: not JSON: …",
    /// "house.json: cannot read: No such file or directory", "house.json: cannot write: Permission
    /// denied" (a document made from a text says "JSON text" in place of the path; one given an empty path
    /// says "\"\": cannot read: the file path is empty"). False, leaving `message` untouched, when
    /// getError() is None.
    bool getErrorMessage(UTF8String& message) const;
    /// Where parsing stopped, for DocumentError::NotJSON and for a text that is TooDeep: the line and the
    /// column (both from 1, the column in UTF-8 characters) and the byte offset (from 0). All three count
    /// from after a UTF-8 byte-order mark at the start, in a file and in a text given in memory alike: the
    /// mark is not part of the JSON text. False, leaving the arguments untouched, for any other outcome.
    bool getErrorPosition(std::int64_t& line, std::int64_t& column, std::int64_t& offset) const;
    /// @}
};

} // namespace veltrane::tessary::tavrel
