-- The auto-fill fields every new profile receives, one per control of the
-- profiles editor, in the editor's order. disp_name is the control's label;
-- tag_name is the tag a new profile fills until the user renames it.
-- ASCII only: the database keeps text in the Windows-1252 code page.

INSERT INTO qf_profile_autofill_default (id, int_name, disp_name, tag_name, control_name) VALUES
    (1,  'FirstName',  'First Name',      'FirstName', 'edFirstName'),
    (2,  'LastName',   'Last Name',       'LastName',  'edLastName'),
    (3,  'JobTitle',   'Job Title',       'JobTitle',  'edJobTitle'),
    (4,  'Company',    'Company',         'Company',   'edCompany'),
    (5,  'Country',    'Country',         'Country',   'edCountry'),
    (6,  'State',      'State/Province',  'State',     'edState'),
    (7,  'City',       'City',            'City',      'edCity'),
    (8,  'Address',    'Address',         'Address',   'edAddress'),
    (9,  'Zip',        'ZIP/Postal Code', 'Zip',       'edZip'),
    (10, 'Phone',      'Phone',           'Phone',     'edPhone'),
    (11, 'PhoneExt',   'Ext',             'PhoneExt',  'edPhoneExt'),
    (12, 'Fax',        'Fax',             'Fax',       'edFax'),
    (13, 'Email',      'Email',           'Email',     'edEmail'),
    (14, 'Website',    'Website URL',     'Website',   'edWebsiteURL');
