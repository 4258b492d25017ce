-- The test hooks' settings also change how many objects one account deletion call removes, so
-- tests see a deletion stay pending.
GRANT SELECT, UPDATE ON public.korvane_account_admin_settings TO korvane_gateway;
CREATE POLICY korvane_account_admin_settings_test_hooks ON public.korvane_account_admin_settings
    TO korvane_gateway USING (true) WITH CHECK (true);
