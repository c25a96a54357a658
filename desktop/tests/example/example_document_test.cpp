// The example document: the shape the product promises (every count), files of the right kind behind
// every attachment, and acceptance by the graph validator.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "example/example.hpp"
#include "validation/validation.hpp"

namespace {

using nlohmann::json;

json document() { return json::parse(example::graph_json()); }

// Turns an array of items into an object keyed by id, so that the plan's references can be looked
// up directly. Of two items with the same id the later one would win.
json by_id(const json& items) {
  json out = json::object();
  for (const auto& item : items) out[item["id"].get<std::string>()] = item;
  return out;
}

TEST(ExampleDocument, IsTheFileInTheExampleFolder) {
  std::ifstream in(std::string(VG_EXAMPLE_DIR) + "/graph.json", std::ios::binary);
  // Read in binary mode, so the comparison covers line endings and the final newline too. A file
  // that cannot be opened reads as an empty string, which differs from any document text.
  const std::string on_disk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(example::graph_json(), on_disk);
}

TEST(ExampleDocument, ValidatorAcceptsIt) {
  const auto result = validation::validate(document());
  EXPECT_TRUE(result.has_value()) << result.error();
}

TEST(ExampleDocument, HeaderAndTypes) {
  const json doc = document();
  EXPECT_EQ(doc["schemaVersion"], 1);
  std::set<std::string> header_keys;
  for (const auto& [key, value] : doc["graph"].items()) header_keys.insert(key);
  // The whole key set is compared, so an added header field fails here just as a missing one does.
  EXPECT_EQ(header_keys, (std::set<std::string>{"id", "title", "description"}));
  EXPECT_NE(doc["graph"]["description"].get<std::string>().find("fictional"), std::string::npos);
  EXPECT_FALSE(doc.contains("timeline"));

  // Type id to the expected shape and size.
  const std::map<std::string, std::pair<std::string, int>> node_types = {
      {"person", {"circle", 20}}, {"place", {"square", 18}},  {"event", {"diamond", 21}},
      {"evidence", {"square", 21}}, {"record", {"square", 19}}, {"media", {"circle", 22}}};
  ASSERT_EQ(doc["nodeTypes"].size(), 6u);
  for (const auto& type : doc["nodeTypes"]) {
    const auto expected = node_types.find(type["id"]);
    // Ends the test on an unknown type before the end iterator is dereferenced below.
    ASSERT_NE(expected, node_types.end()) << type["id"];
    EXPECT_EQ(type["shape"], expected->second.first) << type["id"];
    EXPECT_EQ(type["size"], expected->second.second) << type["id"];
  }

  ASSERT_EQ(doc["edgeTypes"].size(), 16u);
  std::set<std::string> colours;
  for (const auto& type : doc["edgeTypes"]) {
    EXPECT_EQ(type["directed"], true) << type["id"];
    colours.insert(type["color"]);
  }
  // The sixteen link types share four colours between them, so a new type must reuse one of these
  // or this count changes.
  EXPECT_EQ(colours.size(), 4u);
}

TEST(ExampleDocument, NodesAndLinks) {
  const json doc = document();
  ASSERT_EQ(doc["nodes"].size(), 24u);
  std::map<std::string, int> kinds;
  // A multiset, so that two nodes overriding to the same size would both show up.
  std::multiset<int> overrides;
  std::map<std::size_t, int> with_files;  // number of files -> nodes
  for (const auto& node : doc["nodes"]) {
    SCOPED_TRACE(node["id"].get<std::string>());
    ++kinds[node["typeId"]];
    EXPECT_FALSE(node["notes"].get<std::string>().empty());
    EXPECT_EQ(node["properties"], json::object());
    EXPECT_FALSE(node.contains("revealAt"));
    if (node.contains("appearance")) {
      // With exactly one key allowed, and size read next, an override can change nothing but the
      // size.
      EXPECT_EQ(node["appearance"].size(), 1u);
      overrides.insert(node["appearance"]["size"].get<int>());
    }
    // Nodes without files are left out of the tally. The expected result, 6 nodes with one file
    // and 3 with two, makes 6 + 6 = 12 references, the number of attachments.
    if (!node["attachmentIds"].empty()) ++with_files[node["attachmentIds"].size()];
  }
  // These add up to the 24 nodes, so a node of another type would break the comparison.
  EXPECT_EQ(kinds, (std::map<std::string, int>{
                       {"event", 7}, {"person", 6}, {"record", 4}, {"media", 3}, {"place", 2}, {"evidence", 2}}));
  EXPECT_EQ(overrides, (std::multiset<int>{25, 29}));
  EXPECT_EQ(with_files, (std::map<std::size_t, int>{{1, 6}, {2, 3}}));

  ASSERT_EQ(doc["edges"].size(), 33u);
  std::set<std::string> statuses;
  for (const auto& edge : doc["edges"]) {
    SCOPED_TRACE(edge["id"].get<std::string>());
    EXPECT_FALSE(edge["notes"].get<std::string>().empty());
    EXPECT_TRUE(edge["attachmentIds"].empty());
    EXPECT_FALSE(edge.contains("revealAt"));
    statuses.insert(edge["status"]);
  }
  EXPECT_EQ(statuses.size(), 13u);
}

TEST(ExampleDocument, AttachmentsAndTheirFiles) {
  const json doc = document();
  ASSERT_EQ(doc["attachments"].size(), 12u);
  std::set<std::string> referenced;
  for (const auto& node : doc["nodes"])
    for (const auto& id : node["attachmentIds"]) referenced.insert(id);
  // Twelve distinct ids out of the twelve references counted in NodesAndLinks: no file is shared
  // between nodes.
  EXPECT_EQ(referenced.size(), 12u);

  struct Kind {
    std::string folder, extension, mime;
  };
  std::map<std::string, int> per_kind;
  for (const auto& a : doc["attachments"]) {
    const std::string path = a["path"];
    SCOPED_TRACE(path);
    EXPECT_TRUE(referenced.contains(a["id"]));
    EXPECT_FALSE(a["description"].get<std::string>().empty());
    EXPECT_FALSE(a["source"].get<std::string>().empty());
    EXPECT_FALSE(a.contains("transcriptId"));
    EXPECT_FALSE(a.contains("caption"));

    std::ifstream in(std::string(VG_EXAMPLE_DIR) + "/" + path, std::ios::binary);
    ASSERT_TRUE(in) << "no file for " << path;
    // Sixteen bytes cover every signature checked below; the longest reach is the MP4 one, bytes 4
    // to 7. A shorter file fails the gcount check before any byte is judged.
    std::string head(16, '\0');
    in.read(head.data(), head.size());
    ASSERT_EQ(in.gcount(), 16);
    // Plain char may be signed, in which case a byte 0xFF would compare as -1 and never equal
    // 0xFF.
    const auto u = [&](int i) { return static_cast<unsigned char>(head[i]); };
    const std::string mime = a["mime"];
    // Folder and extension must agree: a .jpg outside assets/images/ matches no branch and lands
    // in the failure at the end.
    if (path.starts_with("assets/images/") && path.ends_with(".jpg")) {
      EXPECT_EQ(mime, "image/jpeg");
      EXPECT_TRUE(u(0) == 0xFF && u(1) == 0xD8 && u(2) == 0xFF);
      ++per_kind["jpeg"];
    } else if (path.starts_with("assets/images/") && path.ends_with(".gif")) {
      EXPECT_EQ(mime, "image/gif");
      EXPECT_EQ(head.substr(0, 4), "GIF8");
      ++per_kind["gif"];
    } else if (path.starts_with("assets/documents/") && path.ends_with(".pdf")) {
      EXPECT_EQ(mime, "application/pdf");
      EXPECT_EQ(head.substr(0, 5), "%PDF-");
      ++per_kind["pdf"];
    } else if (path.starts_with("assets/audio/") && path.ends_with(".mp3")) {
      EXPECT_EQ(mime, "audio/mpeg");
      // An MP3 starts with an ID3 tag or directly with a frame, whose first eleven bits are set:
      // 0xFF, then a byte such as 0xFB, where 0xFB & 0xE0 is 0xE0.
      EXPECT_TRUE(head.starts_with("ID3") || (u(0) == 0xFF && (u(1) & 0xE0) == 0xE0));
      ++per_kind["mp3"];
    } else if (path.starts_with("assets/video/") && path.ends_with(".mp4")) {
      EXPECT_EQ(mime, "video/mp4");
      // The first four bytes hold the size of the opening box; its type follows.
      EXPECT_EQ(head.substr(4, 4), "ftyp");
      ++per_kind["mp4"];
    } else {
      ADD_FAILURE() << "unexpected kind of attachment";
    }
  }
  EXPECT_EQ(per_kind, (std::map<std::string, int>{{"jpeg", 5}, {"gif", 1}, {"pdf", 3}, {"mp3", 2}, {"mp4", 1}}));
}

TEST(ExampleDocument, LayoutAndPresentationPlan) {
  const json doc = document();
  const json nodes = by_id(doc["nodes"]);
  const json edges = by_id(doc["edges"]);
  EXPECT_EQ(doc["layout"]["mode"], "2d");
  EXPECT_TRUE(doc["layout"]["positions3d"].empty());
  std::set<std::string> placed;
  for (const auto& p : doc["layout"]["positions2d"]) placed.insert(p["id"]);
  // 24 distinct ids in a list of 24 entries means none is placed twice; as each is also a known
  // node and there are 24 nodes, every node has a position.
  EXPECT_EQ(placed.size(), 24u);
  EXPECT_EQ(doc["layout"]["positions2d"].size(), 24u);
  for (const auto& id : placed) EXPECT_TRUE(nodes.contains(id)) << id;

  const json& steps = doc["navigation"]["steps"];
  ASSERT_EQ(steps.size(), 32u);
  int graph = 0, automatic = 0, node = 0, node_with_file = 0, edge = 0;
  for (const auto& step : steps) {
    if (step["kind"] == "graph") {
      ++graph;
      // A step without the key counts as one that waits.
      if (step.value("autoAdvance", false)) ++automatic;
    } else if (step["kind"] == "node") {
      ++node;
      // Must end the test on an unknown id, since indexing a const json object with a missing key
      // is undefined.
      ASSERT_TRUE(nodes.contains(step["id"])) << step;
      if (step.contains("attachmentId")) {
        ++node_with_file;
        const auto& files = nodes[step["id"].get<std::string>()]["attachmentIds"];
        EXPECT_NE(std::find(files.begin(), files.end(), step["attachmentId"]), files.end()) << step;
      }
    } else if (step["kind"] == "edge") {
      ++edge;
      EXPECT_TRUE(edges.contains(step["id"])) << step;
      EXPECT_FALSE(step.contains("attachmentId"));
    }
  }
  // 9 + 16 + 7 makes the 32 steps, so none is of a fourth kind. Of the 9 graph views 7 advance by
  // themselves; the other 2 are the first and last step, checked below.
  EXPECT_EQ(graph, 9);
  EXPECT_EQ(automatic, 7);
  EXPECT_EQ(node, 16);
  EXPECT_EQ(node_with_file, 9);
  EXPECT_EQ(edge, 7);
  // The whole object is compared, so an autoAdvance or any other extra key on either end fails.
  for (const auto& end : {steps.front(), steps.back()}) {
    EXPECT_EQ(end, json({{"kind", "graph"}})) << "the plan opens and closes on a plain graph view";
  }
}

}  // namespace
