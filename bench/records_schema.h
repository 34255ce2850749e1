#pragma once
// A realistic schema of the records bench/generate_documents writes, shared by the benchmarks
// that validate them.

namespace zendrel::bench {

// The records of bench/generate_documents: types, required members, formats, patterns and $ref.
inline const char* const kRecordsSchema = R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "type": "object",
  "required": ["exported", "source", "records", "count"],
  "properties": {
    "exported": {"type": "string", "format": "date"},
    "source": {"type": "string", "minLength": 1},
    "count": {"type": "integer", "minimum": 0},
    "records": {"type": "array", "items": {"$ref": "#/$defs/record"}}
  },
  "$defs": {
    "record": {
      "type": "object",
      "required": ["id", "sku", "price", "quantity", "active", "customer", "tags", "scores"],
      "additionalProperties": false,
      "properties": {
        "id": {"type": "integer", "minimum": 0},
        "sku": {"type": "string", "pattern": "^SKU-[0-9]{6}$"},
        "price": {"type": "number", "minimum": 0, "multipleOf": 0.01},
        "quantity": {"type": "integer", "minimum": 0, "maximum": 1000},
        "active": {"type": "boolean"},
        "discount": {"type": ["number", "null"], "minimum": 0, "maximum": 1},
        "customer": {"$ref": "#/$defs/customer"},
        "tags": {"type": "array", "maxItems": 10, "items": {"type": "string", "minLength": 1}},
        "scores": {"type": "array", "minItems": 3, "maxItems": 3, "items": {"type": "integer"}},
        "note": {"type": "string", "maxLength": 500}
      }
    },
    "customer": {
      "type": "object",
      "required": ["name", "age", "address"],
      "properties": {
        "name": {"type": "string", "minLength": 1},
        "age": {"type": "integer", "minimum": 0, "maximum": 150},
        "address": {
          "type": "object",
          "required": ["city", "zip"],
          "properties": {"city": {"type": "string"}, "zip": {"type": "string", "pattern": "^[0-9]{5}$"}}
        }
      }
    }
  }
})";

} // namespace zendrel::bench
