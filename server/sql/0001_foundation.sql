-- Roles the API runs as, and the signed-in user's id for row checks. Roles belong to the
-- cluster, so they are made only when missing (every database of a cluster runs this file).
CREATE EXTENSION IF NOT EXISTS pgcrypto;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvane_anon') THEN
        CREATE ROLE korvane_anon NOLOGIN NOINHERIT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvane_authenticated') THEN
        CREATE ROLE korvane_authenticated NOLOGIN NOINHERIT;
    END IF;
END
$$;

-- Only what is granted by name may run: a procedure is reachable over the API exactly when
-- its migration grants it to korvane_authenticated.
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO korvane_anon, korvane_authenticated;

-- Set per transaction by the gateway (set_config('korvane.user_id', …, true)).
CREATE FUNCTION public.korvane_auth_uid() RETURNS uuid
    LANGUAGE sql STABLE
    AS $$ SELECT nullif(current_setting('korvane.user_id', true), '')::uuid $$;
REVOKE EXECUTE ON FUNCTION public.korvane_auth_uid() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_auth_uid() TO korvane_anon, korvane_authenticated;
