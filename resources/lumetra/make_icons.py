# Draws Lumetra's icons 107 (a flame in a film frame, 16 and 32 pixels) and 108 (the flame,
# 16 pixels) as PNG files beside this script. Pixel art: the 32-pixel image doubles every pixel.
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, rows):
    h=len(rows); w=len(rows[0])
    raw=b''.join(b'\x00'+bytes(c for px in r for c in px) for r in rows)
    def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
    data=b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,h,8,6,0,0,0))+chunk(b'IDAT',zlib.compress(raw,9))+chunk(b'IEND',b'')
    open(path,'wb').write(data)
pal={'.':(0,0,0,0),'k':(20,20,24,255),'g':(90,90,100,255),'w':(230,230,235,255),
     'r':(200,40,20,255),'o':(250,130,20,255),'y':(255,220,60,255),'b':(10,10,14,255)}
frame=[
"gggggggggggggggg",
"gwgwgwgwgwgwgwgg",
"gggggggggggggggg",
"gbbbbbbbbbbbbbbg",
"gbbbbbbrbbbbbbbg",
"gbbbbbbrrbbbbbbg",
"gbbbbbrorbbbbbbg",
"gbbbbrroorbbbbbg",
"gbbbbrooorrbbbbg",
"gbbbrooyoorbbbbg",
"gbbbrooyyorbbbbg",
"gbbbroyyyorbbbbg",
"gbbbbroyorbbbbbg",
"gggggggggggggggg",
"gwgwgwgwgwgwgwgg",
"gggggggggggggggg"]
flame=[
"................",
".......r........",
".......rr.......",
"......ror.......",
".....rroor......",
".....rooorr.....",
"....rooyoorr....",
"....rooyyoor....",
"...rooyyyoorr...",
"...rooyyyyoor...",
"...roooyyyoor...",
"...rrooyyoorr...",
"....rroyyorr....",
".....rroorr.....",
"......rrrr......",
"................"]
def rows(art, scale=1):
    out=[]
    for line in art:
        r=[pal[c] for c in line for _ in range(scale)]
        for _ in range(scale): out.append(r)
    return out
if __name__ == '__main__':
    png(os.path.join(HERE, 'icon107-16.png'), rows(frame))
    png(os.path.join(HERE, 'icon107-32.png'), rows(frame,2))
    png(os.path.join(HERE, 'icon108-16.png'), rows(flame))
