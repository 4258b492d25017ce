# Floor plans from images, PDF pages and ASCII DXF drawings. The DXF reader is plain C++, so
# its fuzz target (tests/fuzz) builds it alone. The import library needs only base, the
# rasterizer (for the DXF strokes) and Qt: the workspace links it for its import steps.
korvane_add_library(NAME dxf_reader
    SOURCES import/dxf_drawing.h import/dxf_drawing.cpp)
korvane_add_library(NAME floor_plan_import
    SOURCES
        floor_plan_import_exception.h
        import/png_image.h import/png_encoding.h import/png_encoding.cpp
        import/dxf_rendering.h import/dxf_rendering.cpp
        import/prepared_floor_plan.h import/floor_plan_preparations_p.h
        import/image_floor_plan.cpp import/pdf_floor_plan.cpp import/dxf_floor_plan.cpp
        import/floor_plan_import_service.h import/floor_plan_import_service.cpp
    LIBS korvane_dxf_reader korvane_raster korvane_base Qt6::Gui Qt6::Pdf Qt6::Concurrent)
