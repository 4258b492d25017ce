-- Procedures and tables only test clusters get (the harness applies server/sql/testing/).
UPDATE auth.settings SET bcrypt_cost = 4;

CREATE TABLE public.korvane_test_writes (
    user_id uuid NOT NULL DEFAULT public.korvane_auth_uid() REFERENCES auth.users ON DELETE CASCADE,
    client integer NOT NULL,
    sequence integer NOT NULL,
    note text,
    written_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, client, sequence)
);
ALTER TABLE public.korvane_test_writes ENABLE ROW LEVEL SECURITY;
CREATE POLICY korvane_test_writes_owner ON public.korvane_test_writes
    USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
GRANT SELECT, INSERT ON public.korvane_test_writes TO korvane_authenticated;

-- One write per call; a repeated (client, sequence) is a conflict.
CREATE FUNCTION public.korvane_test_write(p_client integer, p_sequence integer, p_note text DEFAULT NULL)
    RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
BEGIN
    IF public.korvane_auth_uid() IS NULL THEN
        RAISE EXCEPTION 'Sign-in required' USING ERRCODE = '42501';
    END IF;
    IF p_client < 0 OR p_sequence < 0 THEN
        RAISE EXCEPTION 'Negative counter' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_test_writes (client, sequence, note) VALUES (p_client, p_sequence, p_note);
    RETURN jsonb_build_object('client', p_client, 'sequence', p_sequence, 'note', p_note);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_test_write(integer, integer, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_test_write(integer, integer, text) TO korvane_authenticated;

-- Answers with what it was given, typed as declared.
CREATE FUNCTION public.korvane_test_echo(p_text text, p_count integer, p_flags jsonb, p_tags text[])
    RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$ SELECT jsonb_build_object('text', p_text, 'count', p_count, 'flags', p_flags, 'tags', to_jsonb(p_tags),
                                    'user', public.korvane_auth_uid()) $$;
REVOKE EXECUTE ON FUNCTION public.korvane_test_echo(text, integer, jsonb, text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_test_echo(text, integer, jsonb, text[]) TO korvane_authenticated;

-- Raises the SQLSTATE it is given, for the status table.
CREATE FUNCTION public.korvane_test_raise(p_sqlstate text) RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
BEGIN
    RAISE EXCEPTION 'Raised on request' USING ERRCODE = p_sqlstate, HINT = 'test';
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_test_raise(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_test_raise(text) TO korvane_authenticated;

-- Not granted: must stay out of reach of the API.
CREATE FUNCTION public.korvane_test_private() RETURNS jsonb
    LANGUAGE sql AS $$ SELECT '{"secret": true}'::jsonb $$;
REVOKE EXECUTE ON FUNCTION public.korvane_test_private() FROM PUBLIC;
