#!/usr/bin/env python3
"""Writes the Orlanmere example's three documents as PostScript (ps2pdf turns them into PDFs with real,
selectable text). Everything in them is fictional.

Usage: documents.py OUTDIR
"""
import os
import sys
import textwrap

FOOT = 'Fictional document made for the Vantrel Graph built-in example. Orlanmere and everyone in it are invented.'


def esc(t):
    return t.replace('\\', '\\\\').replace('(', '\\(').replace(')', '\\)')


class Doc:
    """A few pages of typed text: lines placed top-down in points on A4."""

    def __init__(self, title):
        self.title = title
        self.pages = []

    def page(self):
        self.ops = []
        self.y = 780
        self.pages.append(self.ops)

    def font(self, name, size):
        self.ops.append(f'/{name} findfont {size} scalefont setfont')

    def text(self, x, t, name='Courier', size=10.5, lead=None, y=None):
        if y is not None:
            self.y = y
        self.font(name, size)
        self.ops.append(f'{x} {self.y} moveto ({esc(t)}) show')
        self.y -= lead if lead is not None else size * 1.45

    def centre(self, t, name='Courier-Bold', size=12, lead=None):
        self.font(name, size)
        self.ops.append(f'({esc(t)}) dup stringwidth pop 2 div 297.5 exch sub {self.y} moveto show')
        self.y -= lead if lead is not None else size * 1.5

    def para(self, t, name='Courier', size=10.5, width=78, x=62, indent=0):
        for i, line in enumerate(textwrap.wrap(t, width - indent)):
            self.text(x + (indent * 6.3 if i else 0), line, name, size)
        self.y -= 4

    def rule(self, x0=62, x1=533, width=0.6):
        self.ops.append(f'{width} setlinewidth {x0} {self.y + 8} moveto {x1} {self.y + 8} lineto stroke')
        self.y -= 6

    def skip(self, h):
        self.y -= h

    def table(self, cols, header, rows, lead):
        """A typed table: a bold header over a rule, then one line per row (empty cells left blank)."""
        self.font('Courier-Bold', 9.5)
        for x, h in zip(cols, header):
            self.ops.append(f'{x} {self.y} moveto ({esc(h)}) show')
        self.y -= 13
        self.rule()
        for r in rows:
            self.font('Courier', 9.5)
            for x, c in zip(cols, r):
                if c:
                    self.ops.append(f'{x} {self.y} moveto ({esc(c)}) show')
            self.y -= lead

    def write(self, path):
        out = ['%!PS-Adobe-3.0', f'%%Title: {self.title}', '%%Creator: Orlanmere example generator',
               f'%%Pages: {len(self.pages)}', '%%DocumentMedia: A4 595 842 0 () ()', '%%EndComments']
        out.append(f'[ /Title ({esc(self.title)}) /Author (Orlanmere Historical Society - fictional) '
                   '/Subject (Vantrel Graph built-in example) /DOCINFO pdfmark')
        for n, ops in enumerate(self.pages, 1):
            out.append(f'%%Page: {n} {n}')
            out.append('<< /PageSize [595 842] >> setpagedevice')
            out.append('0.985 0.97 0.93 setrgbcolor 0 0 595 842 rectfill 0.1 0.09 0.08 setrgbcolor')
            out.extend(ops)
            out.append('/Helvetica findfont 7 scalefont setfont 0.35 setgray')
            out.append(f'({esc(FOOT)}) dup stringwidth pop 2 div 297.5 exch sub 40 moveto show')
            out.append(f'(Page {n} of {len(self.pages)}) dup stringwidth pop 533 exch sub 52 moveto show')
            out.append('showpage')
        out.append('%%EOF')
        with open(path, 'w', encoding='ascii') as f:
            f.write('\n'.join(out) + '\n')


def ledger(out):
    d = Doc('Orlanmere Point Light - lamp-room ledger, October-November 1893 (transcription)')
    d.page()
    d.centre('ORLANMERE HISTORICAL SOCIETY', 'Times-Bold', 15)
    d.centre('Transcription 57/13', 'Times-Italic', 11)
    d.skip(6)
    d.centre('ORLANMERE POINT LIGHT - LAMP-ROOM LEDGER', 'Courier-Bold', 12)
    d.centre('Folios 112-117: 1 October to 13 November 1893', 'Courier', 10.5)
    d.skip(6)
    d.para('Transcribed from the keeper\'s ledger found in the attic of the old harbour office in March 1957. '
           'Spelling and abbreviations as in the original, which is in the hand of the keeper, Talvo Renn, '
           'throughout. Times are those of lighting (p.m.) and putting out (a.m.); oil is the quantity put into '
           'the lamp that evening, in pints.')
    d.skip(4)
    cols = (62, 118, 158, 198, 232, 330)
    hdr = ('Date', 'Lit', 'Out', 'Oil', 'Wind, weather', 'Remarks')
    rows = [
        ('1 Oct', '5.52', '6.31', '9', 'W light, fine', 'Store 4 gall.'),
        ('2 Oct', '5.50', '6.33', '9', 'SW mod.', 'Oil recd. 40 gall. of 80 ordered.'),
        ('', '', '', '', '', 'Mr C. says rest to follow.'),
        ('9 Oct', '5.35', '6.45', '9', 'NW fresh, rain', 'Store 38 gall.'),
        ('16 Oct', '5.20', '6.58', '9', 'W mod., fog', 'Fog bell 3 hrs. Store 31 gall.'),
        ('20 Oct', '5.12', '7.04', '9', 'SW fresh', 'Wrote Mr Calloway re balance of oil.'),
        ('23 Oct', '5.06', '7.10', '9', 'S light, fine', 'Store 24 gall.'),
        ('30 Oct', '4.53', '7.22', '8', 'SW strong', 'Store 17 gall. Trimming to save oil.'),
        ('1 Nov', '4.50', '7.25', '8', 'W mod.', 'Wrote again re oil. No answer.'),
        ('6 Nov', '4.41', '7.34', '7', 'NW light', 'Store 10 gall.'),
        ('8 Nov', '4.38', '7.37', '7', 'W fresh', 'Called at Harb. office. Mr C. away.'),
        ('11 Nov', '4.33', '7.42', '7', 'SW mod., rain', 'Store 6 gall.'),
        ('13 Nov', '4.30', '7.45', '6', 'SW fresh', 'Store 2 gall. Lamp trimmed low.'),
        ('', '', '', '', '', 'Glass clean, clockwork wound, all well. T.R.'),
    ]
    d.table(cols, hdr, rows, lead=15)
    d.skip(8)
    d.para('Entries for the days not shown agree with those above: the lamp lit at sunset and put out at sunrise '
           'every night, each page initialled T.R. The weekly figure for the store is the keeper\'s own count.',
           size=9.5, width=86)
    d.page()
    d.centre('FOLIO 118 - 14 AND 15 NOVEMBER 1893', 'Courier-Bold', 12)
    d.skip(4)
    d.para('Folio 118 is missing from the bound ledger: a stub of torn paper remains in the binding. The ledger '
           'was produced in this state at the inquest of 21-22 November 1893.')
    d.para('The leaf below (Society item 57/14) was found folded inside a bundle of Harbour Board stores accounts '
           'in the hand of the harbour master, Bram Calloway, in the same attic. Its torn edge matches the stub; '
           'paper, ruling and ink agree with the ledger.')
    d.skip(6)
    d.rule()
    d.text(62, '14 Nov.  Lit 4.20 p.m.  Wind SW fresh, rising.', 'Courier', 11)
    d.text(62, '         Store empty since morning. 6 pints in the lamp.', 'Courier', 11)
    d.skip(4)
    d.text(62, ' 6 p.m.  Sent Pim to Mr Calloway for oil.', 'Courier', 11)
    d.text(62, '         Answer: none till the Thursday boat.', 'Courier', 11)
    d.skip(4)
    d.text(62, ' 9 p.m.  Last oil in the lamp. Trimming low to make', 'Courier', 11)
    d.text(62, '         it last. Wind a full gale.', 'Courier', 11)
    d.skip(4)
    d.text(62, '11 p.m.  Will go down to the Harbour office myself.', 'Courier', 11)
    d.text(62, '         T.R.', 'Courier', 11)
    d.skip(2)
    d.rule()
    d.skip(6)
    d.text(62, 'Transcriber\'s notes', 'Times-Bold', 11.5)
    d.para('1. The entry for 11 p.m. is the last in the keeper\'s hand. No times of putting out are entered for '
           'the morning of 15 November.', 'Times-Roman', size=11, width=88)
    d.para('2. The first line of the leaf repeats the ledger\'s usual form; the later entries are written more '
           'hastily, the last across the ruling.', 'Times-Roman', size=11, width=88)
    d.para('3. How the leaf came to be among the harbour master\'s papers is not known.', 'Times-Roman', size=11,
           width=88)
    d.write(os.path.join(out, 'lamp-room-ledger-1893.ps'))


def accounts(out):
    d = Doc('Orlanmere Harbour Board - stores account, lamp oil, 1893')
    d.page()
    d.centre('ORLANMERE HARBOUR BOARD', 'Times-Bold', 15)
    d.centre('Stores Account - Lamp Oil (paraffin) - 1893', 'Times-Italic', 12)
    d.skip(8)
    cols = (62, 120, 330, 390, 446, 496)
    hdr = ('Date', 'Particulars', 'Ordered', 'Recd.', 'Issued', 'Store')
    rows = [
        ('Jan 3', 'Brought forward', '', '', '', '12'),
        ('Jan 3', 'To Point Light', '', '', '12', '0'),
        ('Mar 14', 'Spring order, Hallam & Sons', '40', '40', '', '40'),
        ('Mar 16', 'To Point Light', '', '', '40', '0'),
        ('Sep 20', 'Winter order, Hallam & Sons', '80', '', '', '0'),
        ('Oct 2', 'Recd. per coaster Tern', '', '40', '', '40'),
        ('Oct 2', 'To Point Light', '', '', '40', '0'),
        ('Oct 2', 'Balance of order, to follow', '', '', '', ''),
        ('Nov 16', 'Recd. per Thursday boat', '', '40', '', '40'),
        ('Nov 16', 'To Point Light', '', '', '40', '0'),
    ]
    d.table(cols, hdr, rows, lead=16)
    d.rule()
    d.skip(10)
    d.para('All quantities in gallons. Examined and found correct.', size=10)
    d.skip(14)
    d.text(330, 'B. Calloway', 'Times-Italic', 14)
    d.text(330, 'Harbour Master and Clerk of Stores', 'Times-Roman', 10)
    d.skip(26)
    d.para('Note by the Historical Society (1957): the account shows no oil sent to the Point between 2 October '
           'and 16 November 1893, the day after the wreck of the Marigold. The keeper\'s ledger gives his store as '
           '2 gallons on 13 November.', 'Times-Roman', size=10.5, width=90)
    d.page()
    d.text(330, 'Harbour Office, Orlanmere,', 'Times-Roman', 11.5, y=760)
    d.text(330, '18th November 1893.', 'Times-Roman', 11.5)
    d.skip(14)
    d.text(62, 'To the Chairman of the Harbour Board.', 'Times-Roman', 11.5)
    d.skip(8)
    d.text(62, 'Sir,', 'Times-Roman', 11.5)
    d.skip(4)
    body = [
        'In view of the inquest to be held on the 21st inst., I beg to report as follows upon the supply of '
        'oil to the Point Light.',
        'The winter order was placed with Messrs Hallam & Sons in good time, and a first delivery was sent to '
        'the Point on the 2nd October last. The store at the Point was amply supplied with oil for the season.',
        'No written request for oil was received at this office from the keeper before the night of the 14th '
        'inst., when a message was brought by his boy at an hour when nothing could be done until the arrival '
        'of the Thursday boat.',
        'I enclose the stores account, which I have examined and found correct, and I shall of course attend '
        'the inquest should the Coroner require it.',
    ]
    for p in body:
        d.para(p, 'Times-Roman', size=11.5, width=82)
        d.skip(4)
    d.skip(8)
    d.text(300, 'I am, Sir, your obedient servant,', 'Times-Roman', 11.5)
    d.skip(10)
    d.text(330, 'B. Calloway', 'Times-Italic', 15)
    d.text(330, 'Harbour Master', 'Times-Roman', 11)
    d.skip(30)
    d.para('Society note: the keeper\'s ledger records letters to Mr Calloway about the balance of the oil on 20 '
           'October and 1 November 1893. Neither letter has been found.', 'Times-Italic', size=10.5, width=88)
    d.write(os.path.join(out, 'harbour-board-oil-accounts.ps'))


def coroner(out):
    d = Doc('Report of the inquest into the death of Talvo Renn, November 1893')
    d.page()
    d.centre('DISTRICT OF ORLANMERE', 'Times-Bold', 14)
    d.centre('Report of an Inquest', 'Times-Italic', 13)
    d.skip(6)
    d.para('An Inquest taken at the Anchor Rooms, Orlanmere, on the 21st and 22nd days of November 1893, before '
           'Hesper Quill, M.D., Coroner for the District, and a jury of nine, touching the death of Talvo Renn, '
           'aged 46, keeper of the Orlanmere Point Light.', 'Times-Roman', size=11.5, width=84)
    d.skip(4)
    d.text(62, 'EVIDENCE (in summary)', 'Courier-Bold', 11)
    d.skip(2)
    evidence = [
        '1. IDRA RENN, widow of the deceased. On the morning of the 15th she went up to put out the lamp, as she '
        'did when her husband slept late, and found him at the foot of the tower stair, cold, his hand lantern '
        'broken beside him. The lamp above was out. Her husband had been worried about the oil for a month.',
        '2. OSRIC VELL, master of the schooner Marigold. He had the Point light in view from about eleven and was '
        'steering by it when it dwindled and went out at about twenty minutes to twelve by his watch. Without it '
        'he lost his bearing and struck Skerran Reef within the hour. All his crew were saved.',
        '3. AMOS TEY, police constable. He attended at the tower at seven on the 15th and took possession of the '
        'hand lantern (Exhibit C): the glass cracked, the reservoir empty. The lamp-room door was open and the '
        'reservoir of the great lamp dry.',
        '4. BRAM CALLOWAY, harbour master. The store at the Point was amply supplied for the season. The keeper '
        'had made no complaint that he could call to mind. He produced the ledger of the light.',
        '5. THE CORONER\'S OWN EXAMINATION. A depressed fracture at the back of the skull, consistent with a fall '
        'backwards upon the iron stair. No other injury of note. Death some five to seven hours before the body '
        'was found.',
    ]
    for e in evidence:
        d.para(e, 'Times-Roman', size=11, width=88, indent=3)
        d.skip(2)
    d.page()
    d.text(62, 'FINDING OF THE JURY', 'Courier-Bold', 11, y=770)
    d.skip(4)
    d.para('That the said Talvo Renn died on the night of the 14th and 15th November 1893 from injuries to the '
           'head received by a fall upon the stair of the Point Light tower; and that there is no evidence to show '
           'how he came to fall. Verdict: Accidental death.', 'Times-Roman', size=12, width=80)
    d.skip(4)
    d.text(62, 'RIDER', 'Courier-Bold', 11)
    d.skip(2)
    d.para('The jury desire to add that the extinction of the light on that night, which contributed to the loss '
           'of the schooner Marigold, was due to want of care on the part of the deceased.', 'Times-Roman',
           size=12, width=80)
    d.skip(20)
    d.text(330, 'Hesper Quill', 'Times-Italic', 15)
    d.text(330, 'Coroner, 23rd November 1893', 'Times-Roman', 11)
    d.skip(40)
    d.rule()
    d.text(62, 'Note by the Historical Society, 1957', 'Times-Bold', 11)
    d.para('The ledger produced by Mr Calloway at the inquest lacked folio 118, the leaf for 14 and 15 November; '
           'the report does not mention it. The stores account was not produced. The leaf and the account are '
           'now Society items 57/14 and 57/15.', 'Times-Italic', size=10.5, width=90)
    d.write(os.path.join(out, 'coroners-report-1893.ps'))


if __name__ == '__main__':
    o = sys.argv[1]
    os.makedirs(o, exist_ok=True)
    ledger(o)
    accounts(o)
    coroner(o)
