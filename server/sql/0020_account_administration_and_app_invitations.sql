-- Account administration and app invitations. An administrator reviews an account, then blocks,
-- unblocks or deletes it through the function "korvane-account-admin" under a request id the
-- app makes: the same id continues the same operation (its reply is kept), another operation
-- of the account running meanwhile is refused. Own and administrator accounts are protected;
-- the account's e-mail must still be the one expected. A block ends the account's sessions and
-- refuses its sign-in and refresh ("user_banned"); a deletion removes the account with its
-- projects, objects, memberships and shares, objects a batch per call, answering "pending"
-- while some remain, and is refused while the account owns a team with other active members.
--
-- App invitations are prepared under the app's id (the same id with the same data answers the
-- stored row, other data 22023) and sent by the function "korvane-viewer-invitation-email",
-- which writes the letter to an outbox a deployment's mailer delivers.
--
-- Like the console's, these procedures run as korvane_administration; the functions' parts are
-- helpers the signed-in caller inherits (korvane_helpers) and the API does not offer. Their
-- refusals raise "PTnnn" with the function's error as message and its reason as detail.

CREATE TABLE public.korvane_account_admin_operations (
    request_id uuid PRIMARY KEY,
    admin_id uuid REFERENCES auth.users ON DELETE SET NULL,
    user_id uuid NOT NULL, -- kept after the account is deleted
    action text NOT NULL CHECK (action IN ('block', 'unblock', 'delete')),
    status text NOT NULL CHECK (status IN ('pending', 'done')),
    result_status text CHECK (result_status IN ('active', 'blocked', 'deleted')),
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CHECK ((status = 'done') = (result_status IS NOT NULL))
);
-- At most one unfinished operation per account.
CREATE UNIQUE INDEX korvane_account_admin_operations_running
    ON public.korvane_account_admin_operations (user_id) WHERE status = 'pending';
ALTER TABLE public.korvane_account_admin_operations ENABLE ROW LEVEL SECURITY;

-- How many of an account's objects one deletion call removes; test clusters lower it.
CREATE TABLE public.korvane_account_admin_settings (
    id boolean PRIMARY KEY DEFAULT true CHECK (id),
    delete_object_batch integer NOT NULL DEFAULT 500 CHECK (delete_object_batch BETWEEN 1 AND 100000)
);
INSERT INTO public.korvane_account_admin_settings DEFAULT VALUES;
ALTER TABLE public.korvane_account_admin_settings ENABLE ROW LEVEL SECURITY;

-- Files of removed objects, which the gateway's housekeeping deletes from its folder.
CREATE TABLE storage.released_files (
    file text PRIMARY KEY,
    released_at timestamptz NOT NULL DEFAULT now()
);
GRANT SELECT, DELETE ON storage.released_files TO korvane_gateway;

CREATE TABLE public.korvane_viewer_app_invitations (
    id uuid PRIMARY KEY,
    created_by uuid REFERENCES auth.users ON DELETE SET NULL,
    recipient_email text NOT NULL CHECK (length(recipient_email) <= 254),
    recipient_name text NOT NULL DEFAULT '' CHECK (length(recipient_name) <= 120),
    personal_message text NOT NULL DEFAULT '' CHECK (length(personal_message) <= 1000),
    status text NOT NULL DEFAULT 'ready'
        CHECK (status IN ('ready', 'sending', 'sent', 'failed', 'uncertain')),
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    sent_at timestamptz,
    CHECK ((status = 'sent') = (sent_at IS NOT NULL))
);
CREATE INDEX korvane_viewer_app_invitations_recent
    ON public.korvane_viewer_app_invitations (created_at DESC, id);
ALTER TABLE public.korvane_viewer_app_invitations ENABLE ROW LEVEL SECURITY;

-- The letters the invitation function hands over; a deployment's mailer delivers them.
CREATE TABLE public.korvane_viewer_invitation_outbox (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    invitation_id uuid NOT NULL REFERENCES public.korvane_viewer_app_invitations ON DELETE CASCADE,
    recipient text NOT NULL,
    subject text NOT NULL,
    body text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    delivered_at timestamptz
);
ALTER TABLE public.korvane_viewer_invitation_outbox ENABLE ROW LEVEL SECURITY;

GRANT SELECT (id, user_id, revoked_at), UPDATE (revoked_at) ON auth.sessions TO korvane_administration;
GRANT UPDATE (banned_until, updated_at), DELETE ON auth.users TO korvane_administration;
GRANT SELECT (bucket_id, file), DELETE ON storage.objects TO korvane_administration;
GRANT INSERT ON storage.released_files TO korvane_administration;
GRANT DELETE ON public.korvane_teams TO korvane_administration;
GRANT SELECT, INSERT, UPDATE ON public.korvane_account_admin_operations,
    public.korvane_viewer_app_invitations TO korvane_administration;
GRANT SELECT ON public.korvane_account_admin_settings TO korvane_administration;
GRANT INSERT ON public.korvane_viewer_invitation_outbox TO korvane_administration;

-- A refusal of the functions: the status, with the error as message and the reason as detail.
CREATE FUNCTION public.korvane_admin_refuse(p_status integer, p_error text, p_reason text) RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    RAISE EXCEPTION '%', p_error USING ERRCODE = 'PT' || p_status::text, DETAIL = p_reason;
END
$$;
ALTER FUNCTION public.korvane_admin_refuse(integer, text, text) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_admin_refuse(integer, text, text) FROM PUBLIC;

-- The review now names an unfinished operation: an unfinished deletion makes the account
-- "deleting", and only that deletion may go on.
CREATE OR REPLACE FUNCTION public.korvane_account_review_of(p_caller uuid, p_user uuid) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_id uuid;
    v_email text;
    v_banned_until timestamptz;
    v_status text;
    v_admin boolean;
    v_protected boolean;
    v_team_ownership boolean;
    v_pending public.korvane_account_admin_operations;
BEGIN
    SELECT u.id, u.email, u.banned_until INTO v_id, v_email, v_banned_until
        FROM auth.users u WHERE u.id = p_user;
    IF v_id IS NULL THEN
        RETURN NULL;
    END IF;
    SELECT * INTO v_pending FROM public.korvane_account_admin_operations
        WHERE user_id = p_user AND status = 'pending';
    v_status := CASE WHEN v_pending.action = 'delete' THEN 'deleting'
                     WHEN v_banned_until IS NOT NULL AND v_banned_until > now() THEN 'blocked'
                     ELSE 'active' END;
    v_admin := EXISTS (SELECT 1 FROM public.korvane_admins WHERE user_id = p_user);
    v_protected := v_admin OR p_user = p_caller;
    v_team_ownership := EXISTS (
        SELECT 1 FROM public.korvane_team_members o
          JOIN public.korvane_team_members m ON m.team_id = o.team_id AND m.user_id <> o.user_id
         WHERE o.user_id = p_user AND o.role = 'owner' AND o.status = 'active' AND m.status = 'active');
    RETURN jsonb_build_object(
        'user_id', v_id,
        'email', v_email,
        'account_status', v_status,
        'is_admin', v_admin,
        'can_block', NOT v_protected AND v_status = 'active',
        'can_unblock', NOT v_protected AND v_status = 'blocked',
        'can_delete', NOT v_protected AND NOT v_team_ownership,
        'delete_block_reason', CASE WHEN v_team_ownership THEN 'team_ownership' END,
        'owned_project_count', (SELECT count(*) FROM public.korvane_project_heads WHERE user_id = p_user),
        'owned_team_count', (SELECT count(*) FROM public.korvane_team_members
                              WHERE user_id = p_user AND role = 'owner' AND status = 'active'),
        'owned_storage_object_count', (SELECT count(*) FROM storage.objects
                                        WHERE split_part(name, '/', 1) = p_user::text),
        'affected_shared_project_count', (SELECT count(DISTINCT (owner_id, project_id))
                                            FROM public.korvane_team_project_shares
                                           WHERE owner_id = p_user),
        'pending_request_id', v_pending.request_id,
        'pending_action', v_pending.action);
END
$$;

-- One account's review, for an administrator.
CREATE FUNCTION public.admin_review_korvane_account(p_user_id uuid) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_require_viewer_admin();
    v_review jsonb;
BEGIN
    IF p_user_id IS NULL THEN
        RAISE EXCEPTION 'invalid_input' USING ERRCODE = '22023';
    END IF;
    v_review := public.korvane_account_review_of(v_caller, p_user_id);
    IF v_review IS NULL THEN
        RAISE EXCEPTION 'user_not_found' USING ERRCODE = 'PT404';
    END IF;
    RETURN v_review;
END
$$;
ALTER FUNCTION public.admin_review_korvane_account(uuid) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.admin_review_korvane_account(uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.admin_review_korvane_account(uuid) TO korvane_authenticated;

-- The reply of an operation with a final or pending state.
CREATE FUNCTION public.korvane_account_admin_reply(p_operation public.korvane_account_admin_operations)
    RETURNS jsonb
    LANGUAGE sql IMMUTABLE
    AS $$
        SELECT jsonb_build_object('request_id', p_operation.request_id, 'action', p_operation.action,
            'user_id', p_operation.user_id,
            'status', CASE p_operation.status WHEN 'done' THEN p_operation.result_status ELSE 'pending' END)
    $$;
ALTER FUNCTION public.korvane_account_admin_reply(public.korvane_account_admin_operations)
    OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_account_admin_reply(public.korvane_account_admin_operations)
    FROM PUBLIC;

-- Ends every session of the account: its tokens stop working at once.
CREATE FUNCTION public.korvane_account_admin_block(p_user uuid) RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    UPDATE auth.users SET banned_until = 'infinity', updated_at = now() WHERE id = p_user;
    UPDATE auth.sessions SET revoked_at = now() WHERE user_id = p_user AND revoked_at IS NULL;
END
$$;
ALTER FUNCTION public.korvane_account_admin_block(uuid) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_account_admin_block(uuid) FROM PUBLIC;

-- One step of a deletion: a batch of the account's objects (their files released to the
-- gateway), and once none remain, the teams it alone owns and the account itself, whose rows
-- elsewhere go with it. True when the account is gone.
CREATE FUNCTION public.korvane_account_admin_delete_step(p_user uuid) RETURNS boolean
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_batch integer := (SELECT delete_object_batch FROM public.korvane_account_admin_settings);
BEGIN
    WITH removed AS (
        DELETE FROM storage.objects o
         WHERE (o.bucket_id, o.name) IN (SELECT bucket_id, name FROM storage.objects
                                          WHERE split_part(name, '/', 1) = p_user::text
                                          ORDER BY bucket_id, name LIMIT v_batch)
        RETURNING o.file)
    INSERT INTO storage.released_files (file) SELECT file FROM removed ON CONFLICT DO NOTHING;
    IF EXISTS (SELECT 1 FROM storage.objects WHERE split_part(name, '/', 1) = p_user::text) THEN
        RETURN false;
    END IF;
    DELETE FROM public.korvane_teams t
     WHERE t.id IN (SELECT team_id FROM public.korvane_team_members
                     WHERE user_id = p_user AND role = 'owner');
    DELETE FROM auth.users WHERE id = p_user;
    RETURN true;
END
$$;
ALTER FUNCTION public.korvane_account_admin_delete_step(uuid) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_account_admin_delete_step(uuid) FROM PUBLIC;

-- The function "korvane-account-admin" for the signed-in caller: checks, then carries out or
-- continues the operation of the request id.
CREATE FUNCTION public.korvane_account_admin_change(p_body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_auth_uid();
    v_request_text text := p_body ->> 'request_id';
    v_user_text text := p_body ->> 'user_id';
    v_action text := p_body ->> 'action';
    v_expected text := p_body ->> 'expected_email';
    v_request uuid;
    v_user uuid;
    v_email text;
    v_operation public.korvane_account_admin_operations;
    v_id_pattern constant text := '^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$';
BEGIN
    IF v_caller IS NULL THEN
        PERFORM public.korvane_admin_refuse(401, 'unauthorized', 'sign_in_required');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM public.korvane_admins WHERE user_id = v_caller) THEN
        PERFORM public.korvane_admin_refuse(403, 'forbidden', 'korvane_viewer_admin_required');
    END IF;
    IF jsonb_typeof(p_body -> 'request_id') IS DISTINCT FROM 'string' OR v_request_text !~ v_id_pattern
       OR jsonb_typeof(p_body -> 'user_id') IS DISTINCT FROM 'string' OR v_user_text !~ v_id_pattern
       OR jsonb_typeof(p_body -> 'action') IS DISTINCT FROM 'string'
       OR v_action NOT IN ('block', 'unblock', 'delete')
       OR jsonb_typeof(p_body -> 'expected_email') IS DISTINCT FROM 'string'
       OR length(v_expected) > 320 OR v_expected !~ '^[^[:space:]@<>]+@[^[:space:]@<>]+$' THEN
        PERFORM public.korvane_admin_refuse(400, 'invalid_request', 'invalid_body');
    END IF;
    v_request := v_request_text::uuid;
    v_user := v_user_text::uuid;
    -- One change of an account at a time.
    PERFORM pg_advisory_xact_lock(hashtextextended('korvane-account-admin:' || v_user_text, 0));
    SELECT * INTO v_operation FROM public.korvane_account_admin_operations
        WHERE request_id = v_request FOR UPDATE;
    IF v_operation.request_id IS NOT NULL THEN
        IF v_operation.user_id <> v_user OR v_operation.action <> v_action THEN
            PERFORM public.korvane_admin_refuse(409, 'request_conflict', 'request_id_reused');
        END IF;
        IF v_operation.status = 'done' THEN
            RETURN public.korvane_account_admin_reply(v_operation);
        END IF;
    ELSIF EXISTS (SELECT 1 FROM public.korvane_account_admin_operations
                   WHERE user_id = v_user AND status = 'pending') THEN
        PERFORM public.korvane_admin_refuse(409, 'operation_conflict', 'operation_running');
    END IF;
    SELECT email INTO v_email FROM auth.users WHERE id = v_user;
    IF v_email IS NULL THEN
        PERFORM public.korvane_admin_refuse(404, 'user_not_found', 'user_not_found');
    END IF;
    IF v_user = v_caller OR EXISTS (SELECT 1 FROM public.korvane_admins WHERE user_id = v_user) THEN
        PERFORM public.korvane_admin_refuse(403, 'target_protected', 'protected_account');
    END IF;
    IF lower(v_email) <> lower(btrim(v_expected)) THEN
        PERFORM public.korvane_admin_refuse(409, 'email_changed', 'email_changed');
    END IF;
    IF v_operation.request_id IS NULL THEN
        INSERT INTO public.korvane_account_admin_operations (request_id, admin_id, user_id, action, status)
            VALUES (v_request, v_caller, v_user, v_action, 'pending')
            RETURNING * INTO v_operation;
    END IF;
    IF v_action = 'block' THEN
        PERFORM public.korvane_account_admin_block(v_user);
        v_operation.result_status := 'blocked';
    ELSIF v_action = 'unblock' THEN
        UPDATE auth.users SET banned_until = NULL, updated_at = now() WHERE id = v_user;
        v_operation.result_status := 'active';
    ELSE
        IF EXISTS (SELECT 1 FROM public.korvane_team_members o
                     JOIN public.korvane_team_members m ON m.team_id = o.team_id AND m.user_id <> o.user_id
                    WHERE o.user_id = v_user AND o.role = 'owner' AND o.status = 'active'
                      AND m.status = 'active') THEN
            PERFORM public.korvane_admin_refuse(409, 'team_ownership', 'team_has_active_members');
        END IF;
        PERFORM public.korvane_account_admin_block(v_user);
        IF NOT public.korvane_account_admin_delete_step(v_user) THEN
            UPDATE public.korvane_account_admin_operations SET updated_at = now()
                WHERE request_id = v_request RETURNING * INTO v_operation;
            RETURN public.korvane_account_admin_reply(v_operation);
        END IF;
        v_operation.result_status := 'deleted';
    END IF;
    UPDATE public.korvane_account_admin_operations
        SET status = 'done', result_status = v_operation.result_status, updated_at = now()
        WHERE request_id = v_request RETURNING * INTO v_operation;
    RETURN public.korvane_account_admin_reply(v_operation);
END
$$;
ALTER FUNCTION public.korvane_account_admin_change(jsonb) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_account_admin_change(jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_account_admin_change(jsonb) TO korvane_helpers;

-- An invitation as the app reads it.
CREATE FUNCTION public.korvane_app_invitation_json(p_invitation public.korvane_viewer_app_invitations)
    RETURNS jsonb
    LANGUAGE sql IMMUTABLE
    AS $$
        SELECT jsonb_build_object('invitation_id', p_invitation.id,
            'recipient_email', p_invitation.recipient_email,
            'recipient_name', p_invitation.recipient_name,
            'personal_message', p_invitation.personal_message, 'status', p_invitation.status,
            'sent_at', p_invitation.sent_at, 'created_at', p_invitation.created_at)
    $$;
ALTER FUNCTION public.korvane_app_invitation_json(public.korvane_viewer_app_invitations)
    OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_app_invitation_json(public.korvane_viewer_app_invitations)
    FROM PUBLIC;

-- Records an invitation under the app's id; the same id with the same data answers the
-- stored row, other data 22023.
CREATE FUNCTION public.viewer_admin_prepare_app_invitation(p_invitation_id uuid,
        p_recipient_email text, p_recipient_name text, p_personal_message text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_require_viewer_admin();
    v_name text := coalesce(p_recipient_name, '');
    v_message text := coalesce(p_personal_message, '');
    v_invitation public.korvane_viewer_app_invitations;
BEGIN
    IF p_invitation_id IS NULL
       OR p_invitation_id::text !~ '^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$'
       OR p_recipient_email IS NULL OR length(p_recipient_email) > 254
       OR p_recipient_email <> lower(btrim(p_recipient_email))
       OR p_recipient_email !~ '^[^[:space:][:cntrl:]@<>]+@[^[:space:][:cntrl:]@<>]+\.[^[:space:][:cntrl:]@<>]+$'
       OR length(v_name) > 120 OR v_name ~ '[[:cntrl:]]' OR v_name <> btrim(v_name)
       OR length(v_message) > 1000 OR v_message ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]' THEN
        RAISE EXCEPTION 'invalid_input' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_viewer_app_invitations
            (id, created_by, recipient_email, recipient_name, personal_message)
        VALUES (p_invitation_id, v_caller, p_recipient_email, v_name, v_message)
        ON CONFLICT (id) DO NOTHING;
    SELECT * INTO v_invitation FROM public.korvane_viewer_app_invitations WHERE id = p_invitation_id;
    IF v_invitation.recipient_email <> p_recipient_email OR v_invitation.recipient_name <> v_name
       OR v_invitation.personal_message <> v_message THEN
        RAISE EXCEPTION 'invitation_id_reused' USING ERRCODE = '22023';
    END IF;
    RETURN public.korvane_app_invitation_json(v_invitation);
END
$$;
ALTER FUNCTION public.viewer_admin_prepare_app_invitation(uuid, text, text, text)
    OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.viewer_admin_prepare_app_invitation(uuid, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.viewer_admin_prepare_app_invitation(uuid, text, text, text)
    TO korvane_authenticated;

-- A page of invitations whose recipient's e-mail or name holds the query (without case),
-- newest first, with the number of all matches.
CREATE FUNCTION public.viewer_admin_list_app_invitations(p_query text, p_offset integer, p_limit integer)
    RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_require_viewer_admin();
    v_query text := lower(btrim(coalesce(p_query, '')));
BEGIN
    IF length(v_query) > 200 OR p_offset IS NULL OR p_offset < 0 OR p_limit IS NULL
       OR p_limit NOT BETWEEN 1 AND 100 THEN
        RAISE EXCEPTION 'invalid_input' USING ERRCODE = '22023';
    END IF;
    RETURN jsonb_build_object(
        'items', coalesce((SELECT jsonb_agg(public.korvane_app_invitation_json(i)
                                            ORDER BY i.created_at DESC, i.id)
                             FROM (SELECT * FROM public.korvane_viewer_app_invitations
                                    WHERE strpos(recipient_email, v_query) > 0
                                       OR strpos(lower(recipient_name), v_query) > 0
                                    ORDER BY created_at DESC, id OFFSET p_offset LIMIT p_limit) i),
                          '[]'::jsonb),
        'total', (SELECT count(*) FROM public.korvane_viewer_app_invitations
                   WHERE strpos(recipient_email, v_query) > 0
                      OR strpos(lower(recipient_name), v_query) > 0));
END
$$;
ALTER FUNCTION public.viewer_admin_list_app_invitations(text, integer, integer)
    OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.viewer_admin_list_app_invitations(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.viewer_admin_list_app_invitations(text, integer, integer)
    TO korvane_authenticated;

-- Text as it may stand in the letter's HTML.
CREATE FUNCTION public.korvane_html_text(p_text text) RETURNS text
    LANGUAGE sql IMMUTABLE
    AS $$
        SELECT replace(replace(replace(replace(replace(p_text, '&', '&amp;'), '<', '&lt;'),
                       '>', '&gt;'), '"', '&quot;'), '''', '&#39;')
    $$;
ALTER FUNCTION public.korvane_html_text(text) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_html_text(text) FROM PUBLIC;

-- The function "korvane-viewer-invitation-email" for the signed-in caller: writes the letter
-- of a ready or failed invitation to the outbox and marks it sent.
CREATE FUNCTION public.korvane_viewer_invitation_send(p_body jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_auth_uid();
    v_id_text text := p_body ->> 'invitation_id';
    v_invitation public.korvane_viewer_app_invitations;
    v_greeting text;
BEGIN
    IF v_caller IS NULL THEN
        PERFORM public.korvane_admin_refuse(401, 'unauthorized', 'sign_in_required');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM public.korvane_admins WHERE user_id = v_caller) THEN
        PERFORM public.korvane_admin_refuse(403, 'forbidden', 'korvane_viewer_admin_required');
    END IF;
    IF jsonb_typeof(p_body -> 'invitation_id') IS DISTINCT FROM 'string'
       OR v_id_text !~ '^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$' THEN
        PERFORM public.korvane_admin_refuse(400, 'invalid_request', 'invalid_invitation_id');
    END IF;
    SELECT * INTO v_invitation FROM public.korvane_viewer_app_invitations
        WHERE id = v_id_text::uuid FOR UPDATE;
    IF v_invitation.id IS NULL THEN
        PERFORM public.korvane_admin_refuse(404, 'invalid_invitation', 'invitation_not_found');
    END IF;
    IF v_invitation.status NOT IN ('ready', 'failed') THEN
        PERFORM public.korvane_admin_refuse(409, 'invalid_invitation', 'invitation_not_sendable');
    END IF;
    v_greeting := CASE WHEN v_invitation.recipient_name = '' THEN 'Pozdravljeni,'
                       ELSE 'Pozdravljeni, ' || public.korvane_html_text(v_invitation.recipient_name) || ',' END;
    INSERT INTO public.korvane_viewer_invitation_outbox (invitation_id, recipient, subject, body)
        VALUES (v_invitation.id, v_invitation.recipient_email, 'Povabilo v Korvane Viewer',
                '<p>' || v_greeting || '</p>'
                || '<p>Vabimo vas k uporabi Korvane Vovirovu: projekte, fotografije in meritve '
                || 'preglejte na svojem računalniku.</p>'
                || '<ol><li>Prenesite in zaženite namestilnik WORK.</li>'
                || '<li>Dokončajte namestitev in odprite Viewer.</li>'
                || '<li>Prijavite se ali ustvarite svoj Korvane račun.</li></ol>');
    UPDATE public.korvane_viewer_app_invitations
        SET status = 'sent', sent_at = now(), updated_at = now()
        WHERE id = v_invitation.id RETURNING * INTO v_invitation;
    RETURN jsonb_build_object('invitation_id', v_invitation.id, 'status', v_invitation.status,
        'sent_at', v_invitation.sent_at);
END
$$;
ALTER FUNCTION public.korvane_viewer_invitation_send(jsonb) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_viewer_invitation_send(jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_viewer_invitation_send(jsonb) TO korvane_helpers;
