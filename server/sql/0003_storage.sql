-- Object rows of the storage; the bytes live in files of the gateway's state folder. Who may
-- read or write a path is decided here (owner = first path segment) so later issues can widen it.
CREATE SCHEMA storage;
REVOKE ALL ON SCHEMA storage FROM PUBLIC;
GRANT USAGE ON SCHEMA storage TO korvane_authenticated;

CREATE TABLE storage.buckets (
    id text PRIMARY KEY,
    created_at timestamptz NOT NULL DEFAULT now()
);
INSERT INTO storage.buckets (id) VALUES ('korvane-project-backups');

CREATE TABLE storage.objects (
    bucket_id text NOT NULL REFERENCES storage.buckets,
    name text NOT NULL,
    owner uuid REFERENCES auth.users ON DELETE SET NULL,
    byte_length bigint NOT NULL CHECK (byte_length >= 0),
    sha256 text NOT NULL CHECK (sha256 ~ '^[0-9a-f]{64}$'),
    content_type text,
    cache_control text,
    file text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (bucket_id, name)
);

CREATE TABLE storage.signed_links (
    hash text PRIMARY KEY CHECK (hash ~ '^[0-9a-f]{64}$'),
    bucket_id text NOT NULL,
    name text NOT NULL,
    expires_at timestamptz NOT NULL,
    FOREIGN KEY (bucket_id, name) REFERENCES storage.objects ON DELETE CASCADE ON UPDATE CASCADE
);

CREATE FUNCTION storage.korvane_storage_can_read(p_bucket text, p_name text) RETURNS boolean
    LANGUAGE sql STABLE
    AS $$
        SELECT public.korvane_auth_uid() IS NOT NULL
           AND split_part(p_name, '/', 1) = public.korvane_auth_uid()::text
    $$;

CREATE FUNCTION storage.korvane_storage_can_write(p_bucket text, p_name text) RETURNS boolean
    LANGUAGE sql STABLE
    AS $$
        SELECT public.korvane_auth_uid() IS NOT NULL
           AND split_part(p_name, '/', 1) = public.korvane_auth_uid()::text
    $$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA storage FROM PUBLIC;
GRANT EXECUTE ON FUNCTION storage.korvane_storage_can_read(text, text) TO korvane_authenticated;
GRANT EXECUTE ON FUNCTION storage.korvane_storage_can_write(text, text) TO korvane_authenticated;
