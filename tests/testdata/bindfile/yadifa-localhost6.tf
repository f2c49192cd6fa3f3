resource "zarvok_dns_zone" "localhost6" {
  name   = "localhost6"
  zone   = "localhost6."
  public = true
}

#  serial  refresh  retry  expire  minimum
resource "zarvok_dns_recordset" "localhost6-SOA" {
  zone_id = zarvok_dns_zone.localhost6.id
  name    = "localhost6."
  type    = "SOA"
  ttl     = "86400"
  data    = ["localhost6. root.localhost6. 20120201 10800 15 604800 10800"]
}

resource "zarvok_dns_recordset" "localhost6-NS" {
  zone_id = zarvok_dns_zone.localhost6.id
  name    = "localhost6."
  type    = "NS"
  ttl     = "86400"
  data    = ["localhost6."]
}

resource "zarvok_dns_recordset" "localhost6-AAAA" {
  zone_id = zarvok_dns_zone.localhost6.id
  name    = "localhost6."
  type    = "AAAA"
  ttl     = "86400"
  data    = ["::1"]
}
