-- The test hooks' settings also change the storage quota.
GRANT UPDATE ON storage.settings TO korvane_gateway;
