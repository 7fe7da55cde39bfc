; blink: toggles a LED on port B, bit 0
        org     0
start   movlw   0x00
        movwf   0x06            ; port B all low
loop    bsf     0x06,0          ; LED on
        call    delay
        bcf     0x06,0          ; LED off
        call    delay
        goto    loop
        nop
delay   movlw   0xff
        movwf   0x20
wait    decfsz  0x20,1
        goto    wait
        return
        end
