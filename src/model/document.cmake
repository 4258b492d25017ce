# The measurement document: its records, checks, JSON form, line values and floor-plan edits.
korvane_part_sources(
    measurement_enums.h measurement_enums.cpp
    measurement_schema.h json_type_error.h record_checks_p.h
    normalized_point.h normalized_point.cpp
    sketch_layer.h sketch_layer.cpp
    sketch_line_appearance.h sketch_line_appearance.cpp
    measurement_audit_entry.h measurement_audit_entry.cpp
    measurement_line.h measurement_line.cpp
    sketch_elements.h sketch_elements.cpp
    floor_plan_edits.h floor_plan_edits.cpp
    last_seen_ids_p.h last_seen_ids.cpp measurement_document.h measurement_document.cpp
    measurement_json_p.h measurement_json.cpp measurement_document_json.cpp
    line_values.h line_values.cpp line_geometry.h line_geometry.cpp
    polyline_summary.h polyline_summary.cpp
)
