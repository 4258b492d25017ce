-- Addresses are compared in one form, the canonical form of the mailbox they name, which only
-- the gateway computes (server/gateway/email_address.h): accounts are kept under it since
-- sign-up canonicalises, and now so are team invitations, the letters of app invitations and
-- the console's search for an account's address. What earlier versions stored in another form
-- (lower-cased text as typed) is rewritten by this migration's gateway step
-- (stored_addresses.h), in its transaction; an account the step leaves in its old form (its
-- mailbox held by another account, or no mailbox) keeps signing in with that form.

-- What the step rewrote and what it left as it was, for the operator.
CREATE TABLE korvane_meta.address_rewrites (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    source text NOT NULL,
    row_id uuid NOT NULL,
    stored text NOT NULL,
    mailbox text,
    outcome text NOT NULL CHECK (outcome IN ('rewritten', 'kept_mailbox_held', 'kept_unmailable')),
    -- For kept_mailbox_held: the account (or invitation) that names the mailbox.
    holder uuid,
    logged_at timestamptz NOT NULL DEFAULT now()
);

-- An address as a caller typed it, with the mailbox it names: {"typed": the text, "mailbox":
-- its canonical form, or null where no mail system takes it}. The gateway makes it from the
-- text a caller gives for a procedure's parameter of this type; a caller never gives the
-- mailbox itself, and anything but a text arrives as NULL.
CREATE DOMAIN public.korvane_email_input AS jsonb
    CHECK (VALUE ? 'mailbox' AND jsonb_typeof(VALUE -> 'typed') = 'string'
           AND jsonb_typeof(VALUE -> 'mailbox') IN ('string', 'null'));

-- Sign-in: the account stored under exactly the typed text (as every sign-in found it before,
-- so an account whose old form the step kept still signs in with it), else the account of the
-- mailbox the text names.
DROP FUNCTION auth.password_grant(text, text, text, text);
CREATE FUNCTION auth.password_grant(p_email text, p_mailbox text, p_password text,
                                    p_access_hash text, p_refresh_hash text)
    RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_user auth.users;
BEGIN
    SELECT * INTO v_user FROM auth.users WHERE lower(email) = lower(btrim(p_email));
    IF NOT FOUND AND p_mailbox IS NOT NULL THEN
        SELECT * INTO v_user FROM auth.users WHERE lower(email) = p_mailbox;
    END IF;
    IF v_user.id IS NULL THEN
        -- Hash anyway, so that an unknown address takes as long as a wrong password.
        PERFORM crypt(coalesce(p_password, ''), gen_salt('bf', (SELECT bcrypt_cost FROM auth.settings)));
        RETURN auth.failure(400, 'invalid_credentials', 'Invalid login credentials');
    END IF;
    IF v_user.password_hash <> crypt(coalesce(p_password, ''), v_user.password_hash) THEN
        RETURN auth.failure(400, 'invalid_credentials', 'Invalid login credentials');
    END IF;
    IF v_user.confirmed_at IS NULL AND (SELECT confirm_email FROM auth.settings) THEN
        RETURN auth.failure(400, 'email_not_confirmed', 'Email not confirmed');
    END IF;
    IF auth.is_banned(v_user) THEN
        RETURN auth.failure(400, 'user_banned', 'User is banned');
    END IF;
    RETURN auth.open_session(v_user.id, p_access_hash, p_refresh_hash);
END
$$;
REVOKE ALL ON FUNCTION auth.password_grant(text, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.password_grant(text, text, text, text, text) TO korvane_gateway;

-- A team invitation's `email` is the mailbox it names: it is compared with accounts' addresses
-- and its letters go to it. `typed_email` is the address as the inviter gave it (trimmed, lower
-- case), which its answers show, as they always did.
ALTER TABLE public.korvane_team_invitations ADD COLUMN typed_email text
    CHECK (length(typed_email) <= 254 AND typed_email !~ '[\x01-\x1f\x7f-\x9f]');
UPDATE public.korvane_team_invitations SET typed_email = email;
ALTER TABLE public.korvane_team_invitations ALTER COLUMN typed_email SET NOT NULL;

CREATE OR REPLACE FUNCTION public.korvane_team_invitation_json(p_id uuid) RETURNS jsonb
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT jsonb_build_object('id', i.id, 'team_id', i.team_id, 'team_name', t.name,
            'email', i.typed_email, 'status', i.status, 'expires_at', i.expires_at,
            'projects', coalesce((SELECT jsonb_agg(public.korvane_team_project_json(
                    p.owner_id, p.project_id, p.expires_at) ORDER BY p.position)
                FROM public.korvane_team_invitation_projects p WHERE p.invitation_id = i.id), '[]'),
            'project_count', (SELECT count(*) FROM public.korvane_team_invitation_projects p
                WHERE p.invitation_id = i.id),
            'email_status', i.email_status, 'email_sent_at', i.email_sent_at,
            'version', i.version, 'created_at', i.created_at, 'updated_at', i.updated_at,
            'accepted_at', i.accepted_at, 'revoked_at', i.revoked_at,
            'email_attempted_at', i.email_attempted_at, 'email_last_sent_at', i.email_last_sent_at,
            'email_next_reminder_at', i.email_next_reminder_at,
            'email_reminder_count', i.email_reminder_count,
            'email_history', coalesce((SELECT jsonb_agg(jsonb_build_object(
                    'attempted_at', e.attempted_at, 'status', e.status,
                    'is_reminder', e.is_reminder, 'finished_at', e.finished_at,
                    'sent_at', e.sent_at) ORDER BY e.id)
                FROM public.korvane_team_invitation_emails e WHERE e.invitation_id = i.id), '[]'))
          FROM public.korvane_team_invitations i JOIN public.korvane_teams t ON t.id = i.team_id
         WHERE i.id = p_id
    $$;

-- An invitation to any form of a mailbox is one to the mailbox: it reaches the account holding
-- it, meets that account's membership and the team's pending invitation to it; a text that
-- names no mailbox is refused as any invalid address.
DROP FUNCTION public.viewer_team_invite(uuid, text, jsonb);
CREATE FUNCTION public.viewer_team_invite(p_team_id uuid, p_email public.korvane_email_input,
                                          p_projects jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_typed text := lower(btrim(p_email ->> 'typed', E' \t\n\r\f\v'));
    v_email text := p_email ->> 'mailbox';
    v_id uuid;
BEGIN
    PERFORM public.korvane_team_require_manager(p_team_id);
    IF v_email IS NULL OR length(v_typed) > 254 OR v_typed ~ '[\x01-\x1f\x7f-\x9f]'
       OR v_typed !~ '^[^\s@]+@[^\s@]+\.[^\s@]+$' THEN
        RAISE EXCEPTION 'Invalid e-mail address' USING ERRCODE = '22023';
    END IF;
    IF (SELECT count(*) FROM public.korvane_team_invitations
         WHERE team_id = p_team_id AND created_at > now() - interval '1 hour') >= 100 THEN
        RAISE EXCEPTION 'Too many invitations in an hour' USING ERRCODE = 'P0001';
    END IF;
    IF EXISTS (SELECT 1 FROM public.korvane_team_members m JOIN auth.users u ON u.id = m.user_id
                WHERE m.team_id = p_team_id AND m.status = 'active' AND lower(u.email) = v_email) THEN
        RAISE EXCEPTION 'Already a member' USING ERRCODE = '23505';
    END IF;
    PERFORM public.korvane_team_expire_invitations(p_team_id);
    INSERT INTO public.korvane_team_invitations (team_id, email, typed_email, expires_at, invited_by)
        VALUES (p_team_id, v_email, v_typed, now() + interval '14 days', public.korvane_auth_uid())
        RETURNING id INTO v_id;
    INSERT INTO public.korvane_team_invitation_projects (invitation_id, owner_id, project_id, expires_at, position)
        SELECT v_id, s.owner_id, s.project_id, s.expires_at, s.position
          FROM public.korvane_team_selection(p_team_id, p_projects) s;
    PERFORM public.korvane_team_audit_add(p_team_id, 'invited', v_typed);
    RETURN public.korvane_team_invitation_json(v_id);
END
$$;
ALTER FUNCTION public.viewer_team_invite(uuid, public.korvane_email_input, jsonb) OWNER TO korvane_definer;
REVOKE EXECUTE ON FUNCTION public.viewer_team_invite(uuid, public.korvane_email_input, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.viewer_team_invite(uuid, public.korvane_email_input, jsonb)
    TO korvane_authenticated;

-- A renewal keeps the address as the inviter typed it.
CREATE OR REPLACE FUNCTION public.korvane_team_change_invitation(p_invitation_id uuid,
        p_expected_version bigint, p_projects jsonb, p_renew boolean) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_old public.korvane_team_invitations := public.korvane_team_managed_invitation(p_invitation_id);
    v_lapsed boolean := v_old.status = 'expired' OR (v_old.status = 'pending' AND v_old.expires_at <= now());
    v_id uuid;
BEGIN
    IF p_expected_version IS NULL OR v_old.version <> p_expected_version THEN
        RAISE EXCEPTION 'The invitation changed' USING ERRCODE = '40001';
    END IF;
    IF v_old.email_status IN ('sending', 'uncertain') OR (p_renew AND NOT v_lapsed)
       OR (NOT p_renew AND (v_old.status <> 'pending' OR v_lapsed)) THEN
        RAISE EXCEPTION 'The invitation does not allow this change' USING ERRCODE = 'PT409';
    END IF;
    IF p_renew THEN
        UPDATE public.korvane_team_invitations
           SET status = 'expired', version = version + 1, updated_at = now()
         WHERE id = v_old.id;
        IF EXISTS (SELECT 1 FROM public.korvane_team_invitations
                    WHERE team_id = v_old.team_id AND email = v_old.email AND status = 'pending'
                      AND expires_at > now()) THEN
            RAISE EXCEPTION 'A pending invitation exists' USING ERRCODE = '23505';
        END IF;
        PERFORM public.korvane_team_expire_invitations(v_old.team_id);
        INSERT INTO public.korvane_team_invitations
                (team_id, email, typed_email, expires_at, invited_by, renewed_from)
            VALUES (v_old.team_id, v_old.email, v_old.typed_email, now() + interval '14 days',
                    public.korvane_auth_uid(), v_old.id)
            RETURNING id INTO v_id;
    ELSE
        v_id := v_old.id;
        DELETE FROM public.korvane_team_invitation_projects WHERE invitation_id = v_id;
        -- The new content has not been sent yet.
        UPDATE public.korvane_team_invitations
           SET version = version + 1, updated_at = now(), email_status = 'not_sent',
               email_next_reminder_at = NULL, reminder_prepared = false
         WHERE id = v_id;
    END IF;
    INSERT INTO public.korvane_team_invitation_projects (invitation_id, owner_id, project_id, expires_at, position)
        SELECT v_id, s.owner_id, s.project_id, s.expires_at, s.position
          FROM public.korvane_team_selection(v_old.team_id, p_projects) s;
    PERFORM public.korvane_team_audit_add(v_old.team_id,
        CASE WHEN p_renew THEN 'invitation_renewed' ELSE 'invitation_updated' END, v_old.typed_email);
    RETURN public.korvane_team_invitation_json(v_id);
END
$$;

-- An app invitation's letter goes to the mailbox its recipient's address names; the address
-- stays as the administrator gave it, for its answers and the search. A text that names no
-- mailbox is refused as any invalid address.
ALTER TABLE public.korvane_viewer_app_invitations ADD COLUMN recipient_mailbox text
    CHECK (length(recipient_mailbox) <= 254);

DROP FUNCTION public.viewer_admin_prepare_app_invitation(uuid, text, text, text);
CREATE FUNCTION public.viewer_admin_prepare_app_invitation(p_invitation_id uuid,
        p_recipient_email public.korvane_email_input, p_recipient_name text,
        p_personal_message text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_require_viewer_admin();
    v_email text := p_recipient_email ->> 'typed';
    v_mailbox text := p_recipient_email ->> 'mailbox';
    v_name text := coalesce(p_recipient_name, '');
    v_message text := coalesce(p_personal_message, '');
    v_invitation public.korvane_viewer_app_invitations;
BEGIN
    IF p_invitation_id IS NULL
       OR p_invitation_id::text !~ '^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$'
       OR v_mailbox IS NULL OR length(v_email) > 254 OR v_email <> lower(btrim(v_email))
       OR v_email !~ '^[^[:space:][:cntrl:]@<>]+@[^[:space:][:cntrl:]@<>]+\.[^[:space:][:cntrl:]@<>]+$'
       OR length(v_name) > 120 OR v_name ~ '[[:cntrl:]]' OR v_name <> btrim(v_name)
       OR length(v_message) > 1000 OR v_message ~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]' THEN
        RAISE EXCEPTION 'invalid_input' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_viewer_app_invitations
            (id, created_by, recipient_email, recipient_mailbox, recipient_name, personal_message)
        VALUES (p_invitation_id, v_caller, v_email, v_mailbox, v_name, v_message)
        ON CONFLICT (id) DO NOTHING;
    SELECT * INTO v_invitation FROM public.korvane_viewer_app_invitations WHERE id = p_invitation_id;
    IF v_invitation.recipient_email <> v_email OR v_invitation.recipient_name <> v_name
       OR v_invitation.personal_message <> v_message THEN
        RAISE EXCEPTION 'invitation_id_reused' USING ERRCODE = '22023';
    END IF;
    RETURN public.korvane_app_invitation_json(v_invitation);
END
$$;
ALTER FUNCTION public.viewer_admin_prepare_app_invitation(uuid, public.korvane_email_input, text, text)
    OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION
    public.viewer_admin_prepare_app_invitation(uuid, public.korvane_email_input, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    public.viewer_admin_prepare_app_invitation(uuid, public.korvane_email_input, text, text)
    TO korvane_authenticated;

CREATE OR REPLACE FUNCTION public.korvane_viewer_invitation_send(p_body jsonb) RETURNS jsonb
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
        VALUES (v_invitation.id,
                coalesce(v_invitation.recipient_mailbox, v_invitation.recipient_email),
                'Povabilo v Korvane Viewer',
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

-- The console's search also finds the account of the mailbox a whole address names, in
-- whatever form the administrator types it.
DROP FUNCTION public.admin_list_korvane_viewer_users(text, integer, integer);
CREATE FUNCTION public.admin_list_korvane_viewer_users(p_query public.korvane_email_input,
        p_offset integer, p_limit integer)
    RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_require_viewer_admin();
    v_query text := lower(btrim(coalesce(p_query ->> 'typed', '')));
    v_mailbox text := p_query ->> 'mailbox';
    v_total bigint;
    v_items jsonb;
BEGIN
    IF length(v_query) > 200 OR p_offset IS NULL OR p_offset < 0 OR p_limit IS NULL
       OR p_limit NOT BETWEEN 1 AND 100 THEN
        RAISE EXCEPTION 'invalid_input' USING ERRCODE = '22023';
    END IF;
    SELECT count(*) INTO v_total FROM auth.users u
     WHERE strpos(lower(u.email), v_query) > 0 OR lower(u.email) = v_mailbox;
    SELECT coalesce(jsonb_agg(
               public.korvane_account_review_of(v_caller, u.id)
               || jsonb_build_object('created_at', u.created_at,
                      'last_sign_in_at', (SELECT max(s.created_at) FROM auth.sessions s WHERE s.user_id = u.id))
               ORDER BY lower(u.email), u.id), '[]'::jsonb)
        INTO v_items
        FROM (SELECT u.id, u.email, u.created_at FROM auth.users u
               WHERE strpos(lower(u.email), v_query) > 0 OR lower(u.email) = v_mailbox
               ORDER BY lower(u.email), u.id OFFSET p_offset LIMIT p_limit) u;
    RETURN jsonb_build_object('items', v_items, 'total', v_total);
END
$$;
ALTER FUNCTION public.admin_list_korvane_viewer_users(public.korvane_email_input, integer, integer)
    OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION
    public.admin_list_korvane_viewer_users(public.korvane_email_input, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    public.admin_list_korvane_viewer_users(public.korvane_email_input, integer, integer)
    TO korvane_authenticated;
