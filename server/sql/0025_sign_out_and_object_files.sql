-- A replaced object's file is released by the statement that replaces its row, so that every
-- file a replacement leaves is deleted by the gateway's housekeeping, whatever order parallel
-- writers of one path commit in. Files are looked up by name when housekeeping sweeps files
-- that no row names.

CREATE FUNCTION storage.korvane_release_replaced_file() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
    INSERT INTO storage.released_files (file) VALUES (OLD.file) ON CONFLICT DO NOTHING;
    RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION storage.korvane_release_replaced_file() FROM PUBLIC;
CREATE TRIGGER korvane_release_replaced_file AFTER UPDATE OF file ON storage.objects
    FOR EACH ROW WHEN (OLD.file IS DISTINCT FROM NEW.file)
    EXECUTE FUNCTION storage.korvane_release_replaced_file();
GRANT INSERT ON storage.released_files TO korvane_gateway;

CREATE INDEX objects_file_idx ON storage.objects (file);
