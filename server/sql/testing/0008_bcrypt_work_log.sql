-- Every bcrypt hashing (pgcrypto's crypt with a bcrypt setting) notes its cost, so that a test
-- adds up the work a request did, 2^cost each, instead of timing it. pgcrypto's own crypt is
-- kept under another name and called by the one that notes: the functions that hash find this
-- one first by name, whatever migration wrote them.
CREATE TABLE korvane_crypto.bcrypt_work (
    cost integer NOT NULL,
    noted_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
GRANT INSERT ON korvane_crypto.bcrypt_work TO korvane_gateway;

ALTER FUNCTION korvane_crypto.crypt(text, text) RENAME TO crypt_without_note;
CREATE FUNCTION korvane_crypto.crypt(p_password text, p_setting text) RETURNS text
    LANGUAGE plpgsql STRICT
    SET search_path = pg_catalog, korvane_crypto
    AS $$
BEGIN
    IF p_setting ~ '^\$2[abxy]\$[0-9]{2}\$' THEN
        INSERT INTO korvane_crypto.bcrypt_work (cost) VALUES (substr(p_setting, 5, 2)::integer);
    END IF;
    RETURN korvane_crypto.crypt_without_note(p_password, p_setting);
END
$$;
GRANT EXECUTE ON FUNCTION korvane_crypto.crypt(text, text) TO korvane_gateway;
