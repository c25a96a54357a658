// Each case breaks the valid fixture in one way (or two, to show which rule comes first) and names
// the result: valid, a schema refusal ("Invalid graph: " and the validator's text) or the exact
// application message.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "validation/validation.hpp"

namespace {

using nlohmann::json;
using validation_test::attachment;

// A row with this value must be accepted. The test body compares `expected` with it before looking
// at kSchema.
const std::string kValid;
// Serves twice: as the marker for a schema refusal, and as the prefix that the refusal must start
// with. Rows that use it do not pin the validator's own wording, only that some text follows these
// 15 characters.
const std::string kSchema = "Invalid graph: ";

// One row of the tables below. The test applies `mutate` to its own valid document, validates it
// and compares the outcome with `expected`.
struct Case {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its table.
  std::string name;
  // Edits the document in place, and may replace it altogether, as NotAnObject does by assigning
  // an array.
  std::function<void(json&)> mutate;
  // Either kValid, kSchema or a whole message. A whole message is compared exactly, including the
  // path that some of them end with.
  std::string expected;
};

// GoogleTest prints a parameter through this operator. Without it a failing case would show the
// bytes of the struct instead of its name. It has to stay in the same namespace as Case to be
// found.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// The non-const operator[] creates what the pointer names if it is missing. Rows rely on this to
// add members such as "/graph/extra", but a mistyped pointer also adds a member instead of
// failing. The reference points into the document, so do not keep it across a change to the array
// that holds it.
json& at(json& document, const char* pointer) { return document[json::json_pointer(pointer)]; }

// Builds a PNG data URL whose total length, prefix included, is exactly `length`, so that a row
// can sit right on the length limit. `length` must be at least 22, the size of the prefix, or the
// subtraction wraps around.
std::string image_data_url(std::size_t length) {
  const std::string prefix = "data:image/png;base64,";
  // For a length of 30 this gives the 22 characters of the prefix and 8 letters; for 1,500,000 it
  // gives 1,499,978 letters. The letters are filler, not a real picture.
  return prefix + std::string(length - prefix.size(), 'A');
}

// A complete image visual with the four members kind, dataUrl, width and height. The sizes are
// only declared and have no link to the filler data. Rows that need another type or URL overwrite
// a member afterwards.
json image_visual(int width, int height, std::size_t url_length) {
  return {{"kind", "image"}, {"dataUrl", image_data_url(url_length)}, {"width", width}, {"height", height}};
}

// Replaces the photo's path and adds a second file, so two paths can be set side by side.
std::function<void(json&)> paths(std::string first, std::string second) {
  // Captures copies, because the function is stored in a table and runs long after the arguments
  // of paths() are gone.
  return [first, second](json& d) {
    at(d, "/attachments/0/path") = first;
    // The new id keeps the unique id rule out of the way, so only the path rules can refuse the
    // document. The entry goes to the end of the list, which makes `second` the later path and the
    // one that collision messages name.
    at(d, "/attachments").push_back(attachment("second", second));
  };
}

// Holds no state of its own. Each table below is attached to it by an instantiation, so a new
// table runs only once it has one too.
class Validate : public testing::TestWithParam<Case> {};

// The one body behind all the tables. It picks one of three checks from `expected`: accepted,
// refused with the schema prefix, or refused with exactly this message.
TEST_P(Validate, GivesTheExpectedResult) {
  // Built anew for every row, so no edit can leak from one case into another.
  json document = validation_test::valid_document();
  GetParam().mutate(document);
  const auto result = validation::validate(document);
  const std::string& expected = GetParam().expected;
  if (expected == kValid) {
    // The streamed error() is evaluated only when the check fails, which is when the result does
    // hold an error. Reading it on an accepted document would be undefined.
    EXPECT_TRUE(result.has_value()) << result.error();
  } else if (expected == kSchema) {
    // ASSERT rather than EXPECT: the lines below read error(), which exists only on a refusal.
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with(kSchema)) << result.error();
    // Strictly greater, so a bare prefix with nothing after it fails the test.
    EXPECT_GT(result.error().size(), kSchema.size()) << "the validator's own text is missing";
  } else {
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), expected);
  }
}

// Gives readable names in place of indexes, for example
// Schema/Validate.GivesTheExpectedResult/Fixture, which can be used in a test filter.
std::string case_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// ---- The structural schema ----------------------------------------------------------------------

const std::vector<Case> kSchemaCases = {
    {"Fixture", [](json&) {}, kValid},
    {"SchemaVersionWrittenAsFloat", [](json& d) { d["schemaVersion"] = 1.0; }, kValid},
    {"SchemaVersionAsString", [](json& d) { d["schemaVersion"] = "1"; }, kSchema},
    {"SchemaVersionTwo", [](json& d) { d["schemaVersion"] = 2; }, kSchema},
    {"NotAnObject", [](json& d) { d = json::array(); }, kSchema},
    {"MissingAttachments", [](json& d) { d.erase("attachments"); }, kSchema},
    {"MissingGraphTitle", [](json& d) { at(d, "/graph").erase("title"); }, kSchema},
    {"BlankGraphTitle", [](json& d) { at(d, "/graph/title") = " \t"; }, kSchema},
    {"EmptyNodeTypes", [](json& d) { d["nodeTypes"] = json::array(); }, kSchema},
    {"EmptyEdgeTypes", [](json& d) { d["edgeTypes"] = json::array(); }, kSchema},
    {"EmptyNodesAndEdges",
     [](json& d) {
       // Layout and navigation name nodes and edges by id, so they have to go along with them;
       // otherwise a reference rule would refuse the document and hide what this row shows.
       d["nodes"] = json::array();
       d["edges"] = json::array();
       d.erase("layout");
       d.erase("navigation");
     },
     kValid},
    {"OptionalSectionsAbsent",
     [](json& d) {
       d.erase("layout");
       d.erase("timeline");
       d.erase("navigation");
     },
     kValid},
    {"UnknownMembersOutsideAppearance",
     [](json& d) {
       // Ten extra members at once, all to be accepted. Steps 0 and 1 both get one because their
       // kinds have different rules: step 0 may not carry an id, while step 1 names a node. The
       // next row shows the contrast, an extra member in an appearance being refused.
       d["extra"] = 1;
       at(d, "/graph/extra") = true;
       at(d, "/nodeTypes/0/extra") = "x";
       at(d, "/nodes/0/extra") = json::object();
       at(d, "/edges/0/extra") = 2;
       at(d, "/attachments/0/extra") = "kept";
       at(d, "/layout/positions2d/0/extra") = 1;
       at(d, "/timeline/markers/0/extra") = 1;
       at(d, "/navigation/steps/0/extra") = 1;
       at(d, "/navigation/steps/1/extra") = 1;
     },
     kValid},
    {"AppearanceExtraMember", [](json& d) { at(d, "/nodes/0/appearance/label") = "x"; }, kSchema},
    {"AppearanceSizeTooLarge", [](json& d) { at(d, "/nodes/0/appearance/size") = 37; }, kSchema},
    {"AppearanceColorAndShape",
     [](json& d) {
       // Mixes capitals and small letters to show that both are accepted as hexadecimal digits.
       at(d, "/nodes/0/appearance/color") = "#aBcDeF";
       at(d, "/nodes/0/appearance/shape") = "square";
     },
     kValid},
    {"ShortColor", [](json& d) { at(d, "/nodeTypes/0/color") = "#fff"; }, kSchema},
    {"ColorWithTrailingText", [](json& d) { at(d, "/nodeTypes/0/color") = "#ffffff0"; }, kSchema},
    {"UnknownShape", [](json& d) { at(d, "/nodeTypes/0/shape") = "triangle"; }, kSchema},
    {"TypeSizeBounds",
     [](json& d) {
       // Both ends of the range are allowed. The rows around this one use 7 for a type and 37 for
       // an appearance, the first integers outside it.
       at(d, "/nodeTypes/0/size") = 8;
       at(d, "/nodeTypes/1/size") = 36;
     },
     kValid},
    {"TypeSizeBelowRange", [](json& d) { at(d, "/nodeTypes/0/size") = 7; }, kSchema},
    {"TypeSizeNotInteger", [](json& d) { at(d, "/nodeTypes/0/size") = 15.5; }, kSchema},
    {"TypeLabelMayBeEmpty", [](json& d) { at(d, "/nodeTypes/0/label") = ""; }, kValid},
    {"EdgeTypeDirectedNotBoolean", [](json& d) { at(d, "/edgeTypes/0/directed") = "yes"; }, kSchema},
    {"BlankId", [](json& d) { at(d, "/nodes/0/id") = "  "; }, kSchema},
    {"NumericId", [](json& d) { at(d, "/edges/0/id") = 7; }, kSchema},
    {"BlankNodeLabel", [](json& d) { at(d, "/nodes/0/label") = "\n"; }, kSchema},
    {"NodeWithoutNotes", [](json& d) { at(d, "/nodes/0").erase("notes"); }, kSchema},
    {"PropertyValueNotText", [](json& d) { at(d, "/nodes/1/properties/place") = 3; }, kSchema},
    {"BlankPropertyName", [](json& d) { at(d, "/nodes/1/properties/ ") = "x"; }, kSchema},
    {"RevealAtBounds",
     [](json& d) {
       // 0 and 100 are both included; the two rows that follow try 100.5 and -1.
       at(d, "/nodes/0/revealAt") = 0;
       at(d, "/nodes/1/revealAt") = 100;
     },
     kValid},
    {"RevealAtAboveRange", [](json& d) { at(d, "/edges/0/revealAt") = 100.5; }, kSchema},
    {"RevealAtBelowRange", [](json& d) { at(d, "/nodes/1/revealAt") = -1; }, kSchema},
    {"AttachmentIdNotText", [](json& d) { at(d, "/nodes/0/attachmentIds/0") = 1; }, kSchema},
    {"LegacyCaption", [](json& d) { at(d, "/attachments/0/caption") = "Old text"; }, kValid},
    {"PathWithDotDot", [](json& d) { at(d, "/attachments/0/path") = "assets/../photo.png"; }, kSchema},
    {"PathWithEmptySegment", [](json& d) { at(d, "/attachments/0/path") = "assets//photo.png"; }, kSchema},
    {"PathWithDotSegment", [](json& d) { at(d, "/attachments/0/path") = "assets/./photo.png"; }, kSchema},
    {"PathOutsideAssets", [](json& d) { at(d, "/attachments/0/path") = "media/photo.png"; }, kSchema},
    {"PathIsUrl", [](json& d) { at(d, "/attachments/0/path") = "https://example.com/a.png"; }, kSchema},
    {"PathWithBlank", [](json& d) { at(d, "/attachments/0/path") = "assets/my photo.png"; }, kSchema},
    {"PathWithDotsInsideName", [](json& d) { at(d, "/attachments/0/path") = "assets/..a/b..png"; }, kValid},
    {"TranscriptOnVideo", [](json& d) { at(d, "/attachments/1/mime") = "video/mp4"; }, kSchema},
    {"LayoutUnknownMode", [](json& d) { at(d, "/layout/mode") = "4d"; }, kSchema},
    {"LayoutWithout3d", [](json& d) { at(d, "/layout").erase("positions3d"); }, kSchema},
    {"Point2dWithoutY", [](json& d) { at(d, "/layout/positions2d/0").erase("y"); }, kSchema},
    {"Point3dWithoutZ", [](json& d) { at(d, "/layout/positions3d/0").erase("z"); }, kSchema},
    {"TimelineDurationBounds", [](json& d) { at(d, "/timeline/duration") = 1; }, kValid},
    {"TimelineDurationLongest", [](json& d) { at(d, "/timeline/duration") = 3600; }, kValid},
    {"TimelineDurationTooShort", [](json& d) { at(d, "/timeline/duration") = 0.5; }, kSchema},
    {"TimelineDurationTooLong", [](json& d) { at(d, "/timeline/duration") = 3601; }, kSchema},
    {"MarkerLabel80", [](json& d) { at(d, "/timeline/markers/0/label") = std::string(80, 'm'); }, kValid},
    {"MarkerLabel81", [](json& d) { at(d, "/timeline/markers/0/label") = std::string(81, 'm'); }, kSchema},
    {"MarkerLabelBlank", [](json& d) { at(d, "/timeline/markers/0/label") = "   "; }, kSchema},
    {"MarkerBeyond100", [](json& d) { at(d, "/timeline/markers/0/at") = 101; }, kSchema},
    {"GraphStepWithId", [](json& d) { at(d, "/navigation/steps/0/id") = "alice"; }, kSchema},
    {"GraphStepWithAttachment", [](json& d) { at(d, "/navigation/steps/0/attachmentId") = "photo"; }, kSchema},
    {"NodeStepWithAutoAdvance", [](json& d) { at(d, "/navigation/steps/1/autoAdvance") = false; }, kSchema},
    {"ItemStepWithoutId", [](json& d) { at(d, "/navigation/steps/2").erase("id"); }, kSchema},
    {"StepOfUnknownKind", [](json& d) { at(d, "/navigation/steps/2/kind") = "attachment"; }, kSchema},
    {"GraphStepAutoAdvanceNotBoolean", [](json& d) { at(d, "/navigation/steps/0/autoAdvance") = 1; }, kSchema},
    {"SchemaFailureBeforeDuplicate",
     [](json& d) {
       // Two faults at once. The repeated node type alone would give "Duplicate nodeTypes ID.", so
       // a schema refusal here shows that the schema is checked before the ids.
       d["schemaVersion"] = "1";
       // Appending an element of the same array is fine here: the vector underneath copies the
       // value correctly even if it has to grow.
       at(d, "/nodeTypes").push_back(at(d, "/nodeTypes/0"));
     },
     kSchema},
};
// The same test is instantiated once for each table, so each instantiation needs a prefix of its
// own. The prefix also starts the test names.
INSTANTIATE_TEST_SUITE_P(Schema, Validate, testing::ValuesIn(kSchemaCases), case_name);

// ---- Node visuals and the icon catalogue --------------------------------------------------------

const std::vector<Case> kVisualCases = {
    {"ShapeVisualWithSecondKey", [](json& d) { at(d, "/nodes/0/appearance/visual/name") = "x"; }, kSchema},
    {"IconVisualWithThirdKey", [](json& d) { at(d, "/nodeTypes/1/visual/size") = 2; }, kSchema},
    {"UnknownVisualKind", [](json& d) { at(d, "/nodeTypes/1/visual") = {{"kind", "emoji"}}; }, kSchema},
    {"IconNameWithCapital", [](json& d) { at(d, "/nodeTypes/1/visual/name") = "Alarm-Clock"; }, kSchema},
    {"IconNameNotKebab", [](json& d) { at(d, "/nodeTypes/1/visual/name") = "alarm--clock"; }, kSchema},
    {"UnknownTypeIcon", [](json& d) { at(d, "/nodeTypes/1/visual/name") = "alarm-clocks"; }, "Unknown node icon."},
    {"IconRuleBeforeReferences",
     [](json& d) {
       // Three faults: an unknown icon, a node whose type does not exist, and a repeated node. The
       // icon message must win over both the id and the reference rules.
       at(d, "/nodeTypes/1/visual/name") = "alarm-clocks";
       at(d, "/nodes/0/typeId") = "nobody";
       at(d, "/nodes").push_back(at(d, "/nodes/0"));
     },
     "Unknown node icon."},
    {"UnknownAppearanceIcon",
     [](json& d) { at(d, "/nodes/0/appearance/visual") = {{"kind", "icon"}, {"name", "not-an-icon"}}; },
     "Unknown node icon."},
    {"IconSetsOwnFileNameIsNotACatalogueName",
     [](json& d) { at(d, "/nodeTypes/1/visual/name") = "a-arrow-down"; },
     "Unknown node icon."},
    {"CatalogueNamesAtBothEnds",
     [](json& d) {
       // Read together with the row above: "aarrow-down" is accepted and "a-arrow-down" refused,
       // which pins the spelling that the catalogue uses.
       at(d, "/nodeTypes/1/visual/name") = "aarrow-down";
       at(d, "/nodes/0/appearance/visual") = {{"kind", "icon"}, {"name", "zoom-out"}};
     },
     kValid},
    {"LargestImage", [](json& d) { at(d, "/nodeTypes/0/visual") = image_visual(512, 512, 1'500'000); }, kValid},
    {"SmallestImage", [](json& d) { at(d, "/nodes/0/appearance/visual") = image_visual(1, 1, 30); }, kValid},
    {"ImageTooWide", [](json& d) { at(d, "/nodeTypes/0/visual") = image_visual(513, 10, 100); }, kSchema},
    {"ImageZeroWidth", [](json& d) { at(d, "/nodeTypes/0/visual") = image_visual(0, 10, 100); }, kSchema},
    {"ImageDataUrlTooLong",
     [](json& d) { at(d, "/nodeTypes/0/visual") = image_visual(10, 10, 1'500'001); },
     kSchema},
    {"ImageFractionalWidth",
     [](json& d) {
       at(d, "/nodeTypes/0/visual") = image_visual(10, 10, 100);
       // Set afterwards because image_visual takes whole numbers only.
       at(d, "/nodeTypes/0/visual/width") = 512.5;
     },
     kSchema},
    {"ImageJpeg",
     [](json& d) {
       // Starts from an accepted image and changes only the URL, so a refusal can come from
       // nothing but the media type.
       at(d, "/nodeTypes/0/visual") = image_visual(10, 10, 100);
       at(d, "/nodeTypes/0/visual/dataUrl") = "data:image/jpeg;base64,AAAA";
     },
     kSchema},
    {"ImageTooMuchPadding",
     [](json& d) {
       at(d, "/nodeTypes/0/visual") = image_visual(10, 10, 100);
       // Three padding signs, where base64 has two at the most.
       at(d, "/nodeTypes/0/visual/dataUrl") = "data:image/png;base64,AAAA===";
     },
     kSchema},
    {"ImageWithOtherMemberInPlaceOfHeight",
     [](json& d) {
       at(d, "/nodeTypes/0/visual") = image_visual(10, 10, 100);
       // Taking out height and adding depth leaves the number of members at four. A check that
       // only counted members would accept this, so the row shows that height itself is required.
       at(d, "/nodeTypes/0/visual").erase("height");
       at(d, "/nodeTypes/0/visual/depth") = 10;
     },
     kSchema},
};
INSTANTIATE_TEST_SUITE_P(Visuals, Validate, testing::ValuesIn(kVisualCases), case_name);

// ---- Unique ids ---------------------------------------------------------------------------------

std::function<void(json&)> duplicate_first(const char* key) {
  // Appends an exact copy of the first element, so every member repeats, not just the id. Only the
  // pointer `key` is captured, so pass string literals, which live as long as the table does.
  return [key](json& d) { d[key].push_back(d[key][0]); };
}

// The messages contain the collection's key as written in the document. DuplicateAttachment
// repeats the path as well, yet expects the id message, so ids are checked before path collisions.
const std::vector<Case> kIdCases = {
    {"DuplicateNodeType", duplicate_first("nodeTypes"), "Duplicate nodeTypes ID."},
    {"DuplicateEdgeType", duplicate_first("edgeTypes"), "Duplicate edgeTypes ID."},
    {"DuplicateNode", duplicate_first("nodes"), "Duplicate nodes ID."},
    {"DuplicateEdge", duplicate_first("edges"), "Duplicate edges ID."},
    {"DuplicateAttachment", duplicate_first("attachments"), "Duplicate attachments ID."},
    {"DuplicateAttachmentWithOtherPath",
     [](json& d) { d["attachments"].push_back(attachment("photo", "assets/other.png")); },
     "Duplicate attachments ID."},
    {"EarlierCollectionReportedFirst",
     [](json& d) {
       // The edges are duplicated first, yet the edge types are reported: the order comes from the
       // validator, not from the order of the edits.
       duplicate_first("edges")(d);
       duplicate_first("edgeTypes")(d);
     },
     "Duplicate edgeTypes ID."},
    {"SameIdInDifferentCollections",
     [](json& d) {
       // Ids need to be unique only within their own collection. "alice" is already a node,
       // "person" a node type and "e1" an edge, and each is reused here in another collection.
       d["nodeTypes"].push_back({{"id", "alice"}, {"label", "A"}, {"color", "#000000"}, {"shape", "square"}});
       d["edgeTypes"].push_back({{"id", "person"}, {"label", "P"}, {"color", "#000000"}, {"directed", true}});
       d["attachments"].push_back(attachment("e1", "assets/e1.png"));
     },
     kValid},
};
INSTANTIATE_TEST_SUITE_P(Ids, Validate, testing::ValuesIn(kIdCases), case_name);

// ---- Attachment paths and transcripts -----------------------------------------------------------

const std::vector<Case> kAttachmentCases = {
    {"DeviceName", [](json& d) { at(d, "/attachments/0/path") = "assets/con.txt"; },
     "Attachment path is not portable: assets/con.txt"},
    {"TrailingDot", [](json& d) { at(d, "/attachments/0/path") = "assets/photo."; },
     "Attachment path is not portable: assets/photo."},
    {"LongSegment", [](json& d) { at(d, "/attachments/0/path") = "assets/" + std::string(256, 'a'); },
     "Attachment path is not portable: assets/" + std::string(256, 'a')},
    {"CaseOnlyDifference", paths("assets/a.png", "assets/A.png"), "Attachment paths collide: assets/A.png"},
    {"SamePathTwice", paths("assets/a.png", "assets/a.png"), "Attachment paths collide: assets/a.png"},
    {"FileThenFolder", paths("assets/x", "assets/x/y.png"), "Attachment paths collide: assets/x/y.png"},
    {"FolderThenFile", paths("assets/x/y.png", "assets/x"), "Attachment paths collide: assets/x"},
    {"FileThenFolderOtherCase", paths("assets/X", "assets/x/y.png"), "Attachment paths collide: assets/x/y.png"},
    {"FolderSpeltInTwoCases", paths("assets/Dir/a.png", "assets/dir/b.png"),
     "Attachment paths collide: assets/dir/b.png"},
    {"DeepFolderSpeltInTwoCases", paths("assets/a/B/c.png", "assets/a/b/d/e.png"),
     "Attachment paths collide: assets/a/b/d/e.png"},
    {"SameFolderSameSpelling", paths("assets/dir/a.png", "assets/dir/b.png"), kValid},
    {"NamesSharingAPrefix", paths("assets/dir/a", "assets/dir/a.png"), kValid},
    {"PortabilityBeforeCollision", paths("assets/x", "assets/X/nul"),
     "Attachment path is not portable: assets/X/nul"},
    {"EachAttachmentFinishedBeforeTheNext",
     [](json& d) {
       // Attachment 1 has a bad transcript reference and attachment 2 a path that is not portable.
       // If all the paths were checked in a pass of their own, the path message would come first;
       // the expected message shows that one attachment is finished before the next begins.
       at(d, "/attachments/1/transcriptId") = "missing";
       at(d, "/attachments/2/path") = "assets/aux";
     },
     "Missing transcript attachment."},
    {"MissingTranscript", [](json& d) { at(d, "/attachments/1/transcriptId") = "photo-text"; },
     "Missing transcript attachment."},
    {"TranscriptMimeWithParameter",
     [](json& d) { at(d, "/attachments/2/mime") = "application/json; charset=utf-8"; },
     "Invalid transcript reference."},
    {"TranscriptNotJson", [](json& d) { at(d, "/attachments/2/mime") = "text/plain"; },
     "Invalid transcript reference."},
    {"TranscriptIsItself", [](json& d) { at(d, "/attachments/1/transcriptId") = "memo"; },
     "Invalid transcript reference."},
    {"TranscriptIsAudioWithItsOwnTranscript",
     [](json& d) {
       // The audio type is needed for the schema to let this attachment carry a transcriptId. The
       // document then gets as far as the transcript rule, which refuses it.
       at(d, "/attachments/2/mime") = "audio/mpeg";
       at(d, "/attachments/2/transcriptId") = "memo";
     },
     "Invalid transcript reference."},
    // A transcript carrying transcriptId must itself be audio, so the schema refuses it first.
    {"JsonTranscriptWithItsOwnTranscript", [](json& d) { at(d, "/attachments/2/transcriptId") = "memo"; },
     kSchema},
    {"TranscriptListedBeforeItsAudio",
     [](json& d) {
       // A copy, not a reference, since the next line erases the original.
       json transcript = at(d, "/attachments/2");
       at(d, "/attachments").erase(2);
       // The order is now transcript, first attachment, audio. Transcripts are therefore found by
       // id wherever they stand in the list, not just among later entries.
       at(d, "/attachments").insert(at(d, "/attachments").begin(), transcript);
     },
     kValid},
};
INSTANTIATE_TEST_SUITE_P(Attachments, Validate, testing::ValuesIn(kAttachmentCases), case_name);

// ---- Item references, layout and plan -----------------------------------------------------------

const std::vector<Case> kReferenceCases = {
    {"NodeTypeMissing", [](json& d) { at(d, "/nodes/1/typeId") = "place"; }, "Missing item type."},
    {"EdgeUsesNodeTypeId", [](json& d) { at(d, "/edges/0/typeId") = "person"; }, "Missing item type."},
    {"EdgeTargetMissing", [](json& d) { at(d, "/edges/0/targetId") = "bob"; }, "Missing link endpoint."},
    {"EdgeSourceMissing", [](json& d) { at(d, "/edges/0/sourceId") = "bob"; }, "Missing link endpoint."},
    {"EdgeEndpointIsAnEdge", [](json& d) { at(d, "/edges/0/targetId") = "e1"; }, "Missing link endpoint."},
    {"EdgeTypeBeforeEndpoint",
     [](json& d) {
       // Neither "travel" nor "bob" exists. The type message shows that an edge's type is looked
       // up before its ends.
       at(d, "/edges/0/typeId") = "travel";
       at(d, "/edges/0/targetId") = "bob";
     },
     "Missing item type."},
    {"EndpointBeforeEdgeAttachment",
     [](json& d) {
       at(d, "/edges/0/sourceId") = "bob";
       // Braces around plain strings make a JSON array, here with one element. Braces around pairs
       // that start with a string, as in image_visual, make an object.
       at(d, "/edges/0/attachmentIds") = {"nothing"};
     },
     "Missing link endpoint."},
    {"NodeAttachmentMissing", [](json& d) { at(d, "/nodes/1/attachmentIds") = {"photo", "video"}; },
     "Missing item attachment."},
    {"EdgeAttachmentMissing", [](json& d) { at(d, "/edges/0/attachmentIds/0") = "node-photo"; },
     "Missing item attachment."},
    {"NodesBeforeEdges",
     [](json& d) {
       // The edge and the second node are both wrong, and the node's message is expected: all
       // nodes are checked before the first edge.
       at(d, "/edges/0/typeId") = "travel";
       at(d, "/nodes/1/attachmentIds") = {"video"};
     },
     "Missing item attachment."},
    {"AttachmentsBeforeItems",
     [](json& d) {
       // The missing type sits on the very first node, so the transcript message can win only if
       // attachments are checked before any item.
       at(d, "/nodes/0/typeId") = "place";
       at(d, "/attachments/2/mime") = "text/plain";
     },
     "Invalid transcript reference."},
    {"LayoutUnknownNode", [](json& d) { at(d, "/layout/positions3d/0/id") = "bob"; },
     "Invalid layout node reference."},
    {"LayoutEdgeId", [](json& d) { at(d, "/layout/positions2d/1/id") = "e1"; }, "Invalid layout node reference."},
    {"LayoutTwiceIn2d", [](json& d) { at(d, "/layout/positions2d/1/id") = "alice"; },
     "Invalid layout node reference."},
    {"LayoutTwiceIn3d",
     [](json& d) { at(d, "/layout/positions3d").push_back({{"id", "alice"}, {"x", 1}, {"y", 1}, {"z", 1}}); },
     "Invalid layout node reference."},
    {"LayoutEmptyLists",
     [](json& d) {
       // The lists must be present but need not place any node: a layout may leave nodes without a
       // position.
       at(d, "/layout/positions2d") = json::array();
       at(d, "/layout/positions3d") = json::array();
     },
     kValid},
    {"ItemsBeforeLayout",
     [](json& d) {
       // The same unknown id is used in both places; only the message tells which check ran first.
       at(d, "/layout/positions2d/0/id") = "bob";
       at(d, "/edges/0/sourceId") = "bob";
     },
     "Missing link endpoint."},
    {"PlanNodeMissing", [](json& d) { at(d, "/navigation/steps/1/id") = "bob"; }, "Missing presentation target."},
    {"PlanEdgeStepNamesANode",
     [](json& d) {
       // "alice" exists, but as a node. A step's id is looked up in the collection of its own
       // kind, so an edge step cannot find it.
       at(d, "/navigation/steps/2/id") = "alice";
     },
     "Missing presentation target."},
    {"PlanNodeStepNamesAnEdge", [](json& d) { at(d, "/navigation/steps/1/id") = "e1"; },
     "Missing presentation target."},
    {"PlanAttachmentListedElsewhere", [](json& d) { at(d, "/navigation/steps/1/attachmentId") = "memo"; },
     "Missing presentation attachment."},
    {"PlanEdgeAttachment", [](json& d) { at(d, "/navigation/steps/2/attachmentId") = "memo"; }, kValid},
    {"PlanEmpty", [](json& d) { at(d, "/navigation/steps") = json::array(); }, kValid},
    {"PlanFirstBadStepReported",
     [](json& d) {
       // Step 1 has a wrong attachment and step 2 a missing target. The attachment message shows
       // that each step is checked completely, in plan order, instead of all the targets first.
       at(d, "/navigation/steps/1/attachmentId") = "memo";
       at(d, "/navigation/steps/2/id") = "e9";
     },
     "Missing presentation attachment."},
    {"LayoutBeforePlan",
     [](json& d) {
       // The layout is checked before the plan, whichever of the two was edited first.
       at(d, "/navigation/steps/1/id") = "bob";
       at(d, "/layout/positions2d/0/id") = "bob";
     },
     "Invalid layout node reference."},
};
INSTANTIATE_TEST_SUITE_P(References, Validate, testing::ValuesIn(kReferenceCases), case_name);

// Documents built in memory can hold bytes that are not UTF-8 (a parsed file cannot); wherever
// they are, the answer is a refusal, never an exception.
TEST(ValidateInput, InvalidUtf8IsRefusedNotThrown) {
  // 0xC3 opens a two-byte UTF-8 sequence and nothing follows it, so the text ends in the middle of
  // a character.
  const std::string bad("caf\xC3", 4);
  // Covers both values and member names, at the top level and deeper down. The lambdas hold `bad`
  // by reference, which is fine because they run only inside this test.
  const std::vector<std::function<void(json&)>> placements = {
      [&](json& d) { at(d, "/nodes/0/notes") = bad; },
      [&](json& d) { at(d, "/nodes/0/label") = bad; },
      [&](json& d) { at(d, "/attachments/0/path") = "assets/" + bad; },
      [&](json& d) { at(d, "/nodes/1/properties")[bad] = "x"; },
      [&](json& d) { d[bad] = 1; },
  };
  for (std::size_t i = 0; i < placements.size(); ++i) {
    json document = validation_test::valid_document();
    placements[i](document);
    // Declared outside the macro so that the checks below can read it. It starts out as a success,
    // so a result that was never assigned would fail the next check.
    std::expected<void, std::string> result;
    // The JSON library throws when it serialises text that is not valid UTF-8, so a validator that
    // dumps the document or quotes a value could let that exception out.
    ASSERT_NO_THROW(result = validation::validate(document)) << "placement " << i;
    ASSERT_FALSE(result.has_value()) << "placement " << i;
    // Invalid text has to be refused as a schema failure, even in the path and in the property
    // name, rather than with one of the application's own messages.
    EXPECT_TRUE(result.error().starts_with(kSchema)) << result.error();
  }
}

}  // namespace
