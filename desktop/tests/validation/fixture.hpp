/*
 * Builds the JSON that the validation tests start from. valid_document parses its literal anew on
 * each call, so a test may alter the result without touching another's copy. Records made by
 * attachment are meant to be pushed onto that document's "attachments" array. The ids tie the
 * parts together: node alice names photo, edge e1 names memo, and memo's transcriptId names
 * memo-text, so renaming one means renaming its references.
 */
#pragma once
// A small document that passes every rule and uses each part of the format once, so a test can
// break exactly one thing and see which message comes back.
#include <string>

#include <nlohmann/json.hpp>

namespace validation_test {

inline nlohmann::json valid_document() {
  // Order matters inside the arrays, since tests reach entries by position: nodeTypes[1] must stay
  // the entry with an icon visual, because tests overwrite its name to get "Unknown node icon."
  return nlohmann::json::parse(R"({
    "schemaVersion": 1,
    "graph": {"id": "graph-1", "title": "Fixture", "description": "",
              "createdAt": "2024-05-01T10:00:00.000Z", "updatedAt": "2024-05-01T10:00:00.000Z"},
    "nodeTypes": [
      {"id": "person", "label": "Person", "color": "#80c6df", "shape": "circle"},
      {"id": "event", "label": "Event", "color": "#F2A967", "shape": "diamond", "size": 20,
       "visual": {"kind": "icon", "name": "alarm-clock"}}
    ],
    "edgeTypes": [
      {"id": "perpetrator", "label": "perpetrator in", "color": "#ed8679", "directed": true},
      {"id": "victim", "label": "victim in", "color": "#81b4d3", "directed": false}
    ],
    "nodes": [
      {"id": "alice", "typeId": "person", "label": "Alice", "notes": "", "properties": {},
       "attachmentIds": ["photo"], "appearance": {"size": 24, "visual": {"kind": "shape"}}},
      {"id": "crime", "typeId": "event", "label": "Crime", "notes": "Seen at night.",
       "properties": {"place": "Town"}, "attachmentIds": [], "revealAt": 50}
    ],
    "edges": [
      {"id": "e1", "sourceId": "alice", "targetId": "crime", "typeId": "perpetrator",
       "status": "reported", "notes": "", "attachmentIds": ["memo"], "revealAt": 75}
    ],
    "attachments": [
      {"id": "photo", "path": "assets/photo.png", "name": "photo.png", "mime": "image/png",
       "source": "Test", "description": "A photo."},
      {"id": "memo", "path": "assets/audio/memo.mp3", "name": "memo.mp3", "mime": "audio/mpeg",
       "source": "Test", "transcriptId": "memo-text"},
      {"id": "memo-text", "path": "assets/audio/memo.json", "name": "memo.json",
       "mime": "application/json", "source": "Test"}
    ],
    "layout": {"mode": "2d",
               "positions2d": [{"id": "alice", "x": 0, "y": 0}, {"id": "crime", "x": 10.5, "y": -3}],
               "positions3d": [{"id": "alice", "x": 0, "y": 0, "z": 0}]},
    "timeline": {"duration": 30, "markers": [{"label": "Start", "at": 0}]},
    "navigation": {"steps": [
      {"kind": "graph", "autoAdvance": true},
      {"kind": "node", "id": "alice", "attachmentId": "photo"},
      {"kind": "edge", "id": "e1"}
    ]}
  })");
}

// An attachment record with the given id and path, for tests that add files.
inline nlohmann::json attachment(const std::string& id, const std::string& path,
                                 const std::string& mime = "image/png") {
  // Each inner pair starts with a string, so nlohmann builds an object here and not an array. The
  // name is the id without an extension, and mime stays image/png whatever the path ends in unless
  // the caller passes another.
  return {{"id", id}, {"path", path}, {"name", id}, {"mime", mime}, {"source", "Test"}};
}

}  // namespace validation_test
